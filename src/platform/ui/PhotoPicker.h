#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QLabel;
class QPushButton;

namespace clawplay {

// The platform's picture picker, drawn inside the phone window on the overlay layer: the photo album
// (the pictures of a folder, browsable into its sub-folders, as thumbnails) or the camera where one exists.
// The picker takes itself off the window after a choice or a cancel and then reports once, on the main
// thread. With editing allowed the picture handed over is cut to the centred square (what the player's crop
// would default to).
class PhotoPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhotoPicker)
public:
    enum class SourceType { PhotoLibrary, Camera };
    using Done = std::function<void(const QImage &picture)>;
    using Cancelled = std::function<void()>;

    static bool isSourceTypeAvailable(SourceType type);
    // The album's folder: the setting given to setPhotoFolder, else the user's pictures folder.
    static QString photoFolder();
    static void setPhotoFolder(const QString &folder);

    // A new picker over the key window; nullptr when the source does not exist here.
    static PhotoPicker *present(SourceType type, bool allowsEditing, Done done, Cancelled cancelled = {});
    ~PhotoPicker() override;

    SourceType sourceType() const { return m_type; }
    QString currentFolder() const { return m_folder; }
    QListWidget *listView() const { return m_list; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *shutterButton() const { return m_shutter; }
    // The album's entry for `fileName` in the folder on show (its thumbnail's place), or nullptr.
    QListWidgetItem *itemForFile(const QString &fileName) const;

    static constexpr int kBarHeight = 64;
    static constexpr int kThumbSide = 88;
    static constexpr int kMaxEntries = 300;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PhotoPicker(SourceType type, bool allowsEditing, QWidget *parent);
    void showFolder(const QString &folder);
    void choose(const QImage &picture);
    void finish(std::function<void()> report);
    void startCamera();

    SourceType m_type;
    bool m_allowsEditing;
    Done m_done;
    Cancelled m_cancelled;
    QString m_folder;
    QListWidget *m_list = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_shutter = nullptr;
    QPointer<QObject> m_camera; // the capture session and its parts, parented to it
    bool m_finished = false;
};

} // namespace clawplay
