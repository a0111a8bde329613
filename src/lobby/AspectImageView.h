#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

// A picture drawn into the view: fitted with its proportions kept (the default), or filling the view
// and cut at the edges. It shows a placeholder until the picture at its address has arrived, and keeps
// the placeholder when the picture fails to load.
class AspectImageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AspectImageView)
public:
    enum class Mode { Fit, Fill };
    explicit AspectImageView(QWidget *parent = nullptr, Mode mode = Mode::Fit);
    ~AspectImageView() override;

    void setPicture(const QPixmap &picture);
    QPixmap picture() const { return m_picture; }
    // Shows `placeholder` now and the picture at `url` once it has arrived (a later call wins).
    void setImageUrl(const QUrl &url, const QPixmap &placeholder);
    QUrl imageUrl() const { return m_url; }
    // Whether the shown picture is the one loaded from the address (not the placeholder).
    bool hasLoadedPicture() const { return m_loaded; }

    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Mode m_mode;
    QPixmap m_picture;
    QUrl m_url;
    bool m_loaded = false;
    qreal m_opacity = 1.0;
};
