#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>

class QLabel;
class QPlainTextEdit;
namespace clawplay {
class ZoomImageView;
}

// The feedback screen ("反馈"): a text of 1 to 200 characters and an optional picture from the album, sent
// to "user/advice" as a multipart form (the picture as "screenShot"). On "OK" a confirmation whose button
// closes the screen; a refused send shows the server's message; a failed one keeps the form.
class FeedBackCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedBackCtrl)
public:
    explicit FeedBackCtrl(QWidget *parent = nullptr);
    ~FeedBackCtrl() override;

    void hidKeyBoard();
    void addPhotoAction();
    void didFinishPicking(const QImage &picture);
    void sendBtnAction();
    void feedBackReq();
    void chatQQ();
    void addQQGroup();

    QPlainTextEdit *textView() const { return m_textView; }
    QLabel *placeholderLabel() const { return m_placeholderLabel; }
    QWidget *addPhotoView() const { return m_addPhotoView; }
    clawplay::ZoomImageView *selectImgView() const { return m_selectImgView; }

    // The picture as JPEG of at most kMaxPictureBytes: as it is at full quality when that fits, else scaled
    // to at most kMaxPictureSide and re-encoded at falling quality down to kMinQuality, then made smaller
    // until it fits. Empty for no picture.
    static QByteArray jpegForUpload(const QImage &picture);

    static constexpr int kMaxLength = 200;
    static constexpr qsizetype kMaxPictureBytes = 1024 * 1024;
    static constexpr int kMaxPictureSide = 2048;
    static constexpr int kMinQuality = 40;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textViewDidChange();
    static void showQQLink(const QString &url);

    QPlainTextEdit *m_textView = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    QLabel *m_tipLabel = nullptr;
    QWidget *m_addPhotoView = nullptr;
    clawplay::ZoomImageView *m_selectImgView = nullptr;
    QImage m_selectedImage;
};
