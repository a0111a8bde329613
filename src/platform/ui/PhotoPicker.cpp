/*
 * Puts a full-window picker over the key window and hands back either one picture or a cancel.
 * present() builds the widget and stores the callbacks; the constructor then sets up either a
 * folder browser, filled by showFolder(), or a live camera. A tapped file and a captured photo
 * both go through choose(), while the cancel button goes straight to finish(). finish() lets the
 * first outcome through, hides the picker and queues the report. The album folder is one static
 * setting shared by all pickers.
 */
#include "platform/ui/PhotoPicker.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QCamera>
#include <QDir>
#include <QFileInfo>
#include <QImageCapture>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace clawplay {

namespace {

// Holds the setting behind photoFolder() and setPhotoFolder(); empty means that none was given.
// Being local to the function, it is built on first use, whatever the order of static
// initialisation.
QString &folderSetting()
{
    static QString folder;
    return folder;
}

// QDir matches these without regard to case, so "A.JPG" is listed too. A match only makes a file a
// candidate: showFolder() still drops one that does not decode.
const QStringList kPictureFilters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                  QStringLiteral("*.png"), QStringLiteral("*.bmp"),
                                  QStringLiteral("*.gif"), QStringLiteral("*.webp")};
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kIsFolderRole = Qt::UserRole + 2;
// Pictures bigger than this (pixels) are read scaled down: the picker never holds a huge bitmap.
constexpr int kMaxPictureSide = 4096;

// Cuts equal strips from both ends of the longer side: a 400 x 300 image gives the 300 x 300
// square starting at x = 50, y = 0.
QImage centredSquare(const QImage &image)
{
    const int side = qMin(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// Returns a null image when the file cannot be decoded, which callers must check.
QImage readPicture(const QString &path, int maxSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Scaling is asked of the reader before decoding, so 8000 x 6000 with a limit of 4096 comes
    // out as 4096 x 3072. Smaller pictures are not enlarged. The size is the one before any
    // rotation, which does not matter because the limit is a square.
    if (size.isValid() && qMax(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    return reader.read();
}

// Flat and transparent, so the bar colour filled in by paintEvent() shows behind the text.
QPushButton *barButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(boldSystemFont(16));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; border: none; background: transparent; }"));
    return button;
}

} // namespace

// Asked afresh on each call, so the answer follows cameras being plugged in and the album folder
// being changed or removed.
bool PhotoPicker::isSourceTypeAvailable(SourceType type)
{
    if (type == SourceType::Camera)
        return !QMediaDevices::videoInputs().isEmpty();
    return QFileInfo(photoFolder()).isDir();
}

QString PhotoPicker::photoFolder()
{
    if (!folderSetting().isEmpty())
        return folderSetting();
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

void PhotoPicker::setPhotoFolder(const QString &folder)
{
    folderSetting() = folder;
}

// On nullptr neither callback will ever run. The picker belongs to the window and deletes itself
// in finish(), so a caller that keeps the result should hold it in a QPointer.
PhotoPicker *PhotoPicker::present(SourceType type, bool allowsEditing, Done done, Cancelled cancelled)
{
    QWidget *window = Window::keyWindow();
    if (!window || !isSourceTypeAvailable(type))
        return nullptr;
    auto *picker = new PhotoPicker(type, allowsEditing, window);
    picker->m_done = std::move(done);
    picker->m_cancelled = std::move(cancelled);
    picker->setGeometry(window->rect());
    picker->show();
    picker->raise();
    return picker;
}

PhotoPicker::PhotoPicker(SourceType type, bool allowsEditing, QWidget *parent)
    : QWidget(parent), m_type(type), m_allowsEditing(allowsEditing)
{
    setObjectName(QStringLiteral("PhotoPicker"));
    setAttribute(Qt::WA_StyledBackground, false);
    // The parent's size is used because the picker gets its own geometry only after construction,
    // in present().
    const QSize size = parent->size();
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(boldSystemFont(17));
    m_title->setStyleSheet(QStringLiteral("color: #ffffff;"));
    m_title->setGeometry(70, 20, size.width() - 140, kBarHeight - 20);
    m_cancel = barButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("photoPickerCancel"));
    m_cancel->setGeometry(size.width() - 70, 20, 64, kBarHeight - 20);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The callback is copied into the report, which runs later and must not reach into a
        // picker that may be gone.
        finish([cancelled = m_cancelled] {
            if (cancelled)
                cancelled();
        });
    });

    if (type == SourceType::Camera) {
        m_title->setText(QStringLiteral("拍照"));
        m_preview = new QLabel(this);
        m_preview->setAlignment(Qt::AlignCenter);
        m_preview->setStyleSheet(QStringLiteral("background: #000000;"));
        // Leaves the bar above and a 100-point strip below. On a 375 x 667 window the preview is
        // 503 high, and the 66-point shutter sits at y = 584 with 17 points over and under it.
        m_preview->setGeometry(0, kBarHeight, size.width(), size.height() - kBarHeight - 100);
        m_shutter = new QPushButton(this);
        m_shutter->setObjectName(QStringLiteral("photoPickerShutter"));
        m_shutter->setGeometry((size.width() - 66) / 2, size.height() - 83, 66, 66);
        m_shutter->setStyleSheet(QStringLiteral(
            "QPushButton { background: #ffffff; border: 4px solid #cccccc; border-radius: 33px; }"));
        // Must follow the creation of the preview and the shutter, since startCamera() connects to
        // both. Returning here leaves m_list null in camera mode.
        startCamera();
        return;
    }

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("photoPickerList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(QSize(kThumbSide, kThumbSide));
    // Each cell is 92 x 110, which leaves 22 points below the thumbnail's height for the file
    // name.
    m_list->setGridSize(QSize(kThumbSide + 4, kThumbSide + 22));
    m_list->setSpacing(0);
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(false);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFont(systemFont(11));
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: #ffffff; }"));
    m_list->setGeometry(0, kBarHeight, size.width(), size.height() - kBarHeight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Copied out of the item now, as clearing the list deletes the item before the new folder
        // is read.
        const QString path = item->data(kPathRole).toString();
        if (item->data(kIsFolderRole).toBool()) {
            // Later: the list is rebuilt, and this item with it.
            QTimer::singleShot(0, this, [this, path] { showFolder(path); });
            return;
        }
        // The file is read again at up to the large limit, since the list holds only a thumbnail.
        // If it no longer decodes, the tap does nothing and the picker stays open.
        const QImage picture = readPicture(path, kMaxPictureSide);
        if (!picture.isNull())
            choose(picture);
    });
    showFolder(photoFolder());
}

PhotoPicker::~PhotoPicker() = default;

void PhotoPicker::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), m_type == SourceType::Camera ? QColor(Qt::black) : QColor(Qt::white));
    painter.fillRect(QRect(0, 0, width(), kBarHeight), QColor(0xff, 0x7a, 0x65));
}

// Rebuilds the whole list: an entry for the parent folder when below the album folder, then
// sub-folders by name, then pictures with the newest first.
void PhotoPicker::showFolder(const QString &folder)
{
    m_folder = QDir(folder).absolutePath();
    m_title->setText(QDir(m_folder) == QDir(photoFolder()) ? QStringLiteral("照片")
                                                           : QDir(m_folder).dirName());
    m_list->clear();
    const QDir dir(m_folder);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    // The album folder itself gets no parent entry, so the list offers no way to climb above it.
    if (QDir(m_folder) != QDir(photoFolder())) {
        auto *up = new QListWidgetItem(folderIcon, QStringLiteral("上一级"), m_list);
        up->setData(kPathRole, QFileInfo(m_folder).absolutePath());
        up->setData(kIsFolderRole, true);
    }
    // One count covers folders and pictures: 40 folders leave room for 260 files. Files that fail
    // to decode use up the count as well, which bounds the decoding work; the parent entry is not
    // counted.
    int entries = 0;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (++entries > kMaxEntries)
            return;
        auto *item = new QListWidgetItem(folderIcon, info.fileName(), m_list);
        item->setData(kPathRole, info.absoluteFilePath());
        item->setData(kIsFolderRole, true);
    }
    for (const QFileInfo &info : dir.entryInfoList(kPictureFilters, QDir::Files, QDir::Time)) {
        if (++entries > kMaxEntries)
            return;
        // Read at twice the thumbnail side so that pixels remain after the crop: 4000 x 3000
        // becomes 176 x 132, is cut to 132 x 132 and then shrunk to 88.
        const QImage thumb = readPicture(info.absoluteFilePath(), kThumbSide * 2);
        if (thumb.isNull())
            continue; // not a picture after all
        const QImage square = centredSquare(thumb).scaled(kThumbSide, kThumbSide, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation);
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(square)), info.fileName(), m_list);
        item->setData(kPathRole, info.absoluteFilePath());
        item->setData(kIsFolderRole, false);
    }
}

// Compares the visible text and returns the first match, so a folder of the same name is found
// before a picture. There is no list in camera mode.
QListWidgetItem *PhotoPicker::itemForFile(const QString &fileName) const
{
    if (!m_list)
        return nullptr;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->text() == fileName)
            return m_list->item(i);
    }
    return nullptr;
}

void PhotoPicker::choose(const QImage &picture)
{
    const QImage chosen = m_allowsEditing ? centredSquare(picture) : picture;
    finish([done = m_done, chosen] {
        if (done)
            done(chosen);
    });
}

// The finished flag stops a second report, for example from a cancel click that arrives after a
// capture but before deletion. The report is tied to the parent window, not the picker, so it
// survives the picker and is dropped if the window is destroyed first.
void PhotoPicker::finish(std::function<void()> report)
{
    if (m_finished)
        return;
    m_finished = true;
    // Deletion is deferred because this may be running inside a signal sent by the capture object,
    // which the session owns.
    if (m_camera)
        m_camera->deleteLater();
    hide();
    // The report comes after the picker has gone, as a dismissal's completion does.
    QTimer::singleShot(0, parentWidget(), std::move(report));
    deleteLater();
}

// Camera, capture and sink are all children of the session, so deleting the session in finish()
// shuts down the whole chain.
void PhotoPicker::startCamera()
{
    auto *session = new QMediaCaptureSession(this);
    m_camera = session;
    auto *camera = new QCamera(QMediaDevices::defaultVideoInput(), session);
    auto *capture = new QImageCapture(session);
    auto *sink = new QVideoSink(session);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoSink(sink);
    // Runs for each video frame, hence the fast scaling. A frame that cannot be converted leaves
    // the previous one on show.
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            m_preview->setPixmap(QPixmap::fromImage(
                image.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    });
    connect(capture, &QImageCapture::imageCaptured, this,
            [this](int, const QImage &image) { choose(image); });
    // The capture object is the context, so the connection ends with it. Clicks before the camera
    // is ready are ignored.
    connect(m_shutter, &QPushButton::clicked, capture, [capture] {
        if (capture->isReadyForCapture())
            capture->capture();
    });
    camera->start();
}

} // namespace clawplay
