#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>

class QLabel;
class QPushButton;

// The avatar form: the current avatar, "select_from_album" and "take_photograph". The chosen (square)
// picture is redrawn at 1000 x 1000 and uploaded ("user/updateAvatar", part "pic"); the stored avatar
// changes only on the back-end's "OK".
class SetAvatarCtrl final : public clawplay::ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SetAvatarCtrl)
public:
    explicit SetAvatarCtrl(QWidget *parent = nullptr);
    ~SetAvatarCtrl() override;

    void selectPhotoBtnAction();
    void takePhotoBtnAction();
    // A picture the picker handed over.
    void didFinishPicking(const QImage &picture);
    static QImage imgWithImg(const QImage &picture);
    void updateAvatarReq(const QImage &picture);

    int rceType() const { return m_rceType; }
    QLabel *avatarImgView() const { return m_avatarImgView; }
    QPushButton *albumButton() const { return m_albumButton; }
    QPushButton *cameraButton() const { return m_cameraButton; }

    static constexpr int kSide = 1000;

protected:
    void viewDidLoad() override;

private:
    void showAvatar();
    void openPicker(int type);

    QLabel *m_avatarImgView = nullptr;
    QPushButton *m_albumButton = nullptr;
    QPushButton *m_cameraButton = nullptr;
    int m_rceType = 0;
};
