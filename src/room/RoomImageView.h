#pragma once

#include <QColor>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

namespace clawplay {

// A picture of the room: a named picture of the application or one loaded by address over a placeholder,
// drawn stretched, aspect-filled or aspect-fitted, with optional round corners and a border.
class RoomImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoomImageView)
public:
    enum class Mode { Stretch, AspectFill, AspectFit };

    explicit RoomImageView(QWidget *parent = nullptr, const QString &imageName = {});
    ~RoomImageView() override;

    void setImageNamed(const QString &name);
    // Shows the placeholder at once and the picture once it has arrived (a failed load keeps the
    // placeholder); a later call wins over a load still under way.
    void setImageUrl(const QString &url, const QString &placeholderName);
    void setImage(const QImage &image);
    QString imageName() const { return m_name; }
    QUrl imageUrl() const { return m_url; }
    bool hasLoadedImage() const { return m_loaded; }
    void setMode(Mode mode);
    void setCornerRadius(qreal radius);
    void setBorder(const QColor &color, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QUrl m_url;
    QImage m_image;
    bool m_loaded = false;
    quint64 m_loadSerial = 0;
    Mode m_mode = Mode::Stretch;
    qreal m_radius = 0;
    QColor m_borderColor;
    qreal m_borderWidth = 0;
};

} // namespace clawplay
