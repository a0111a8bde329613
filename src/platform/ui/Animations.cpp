/*
 * Fades, pops and rotations animate a TransformEffect put on the widget when first needed; slides
 * animate the widget's own position. The helpers with a set length name their animation by kind,
 * end an earlier one of that kind through replaceRunning(), and pass the new one to startOwned(),
 * which attaches a Completion and starts it through run(). The Completion runs the caller's block,
 * deletes the animation and queues the removal of an effect that is back at identity. Rotation has
 * no Completion and loops until stopRotating() deletes it. The effect owns its animations, so
 * removing it ends them too.
 */
#include "platform/ui/Animations.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <QtMath>

namespace clawplay {

namespace {

// The environment is read once, on the first call, and only the exact value 0 turns animations
// off. Returned by reference so that setEnabled() can overwrite it.
bool &enabledFlag()
{
    static bool enabled = qEnvironmentVariable("CLAWPLAY_ANIMATIONS") != QLatin1String("0");
    return enabled;
}

// Draws its widget with an opacity, a scale and a rotation round the widget's centre, the way a phone
// animates a view's layer without touching the view's frame.
class TransformEffect final : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal rotation READ rotation WRITE setRotation)
public:
    explicit TransformEffect(QObject *parent = nullptr) : QGraphicsEffect(parent) {}

    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }
    qreal rotation() const { return m_rotation; }
    void setOpacity(qreal value)
    {
        m_opacity = std::clamp(value, 0.0, 1.0);
        update();
    }
    void setScale(qreal value)
    {
        m_scale = std::max(value, 0.0);
        // The area drawn depends on the scale, so Qt has to ask boundingRectFor() again; opacity
        // needs no such call.
        updateBoundingRect();
        update();
    }
    void setRotation(qreal degrees)
    {
        // A full turn wraps to 0, so 360 counts as upright in isIdentity(), and 450 becomes 90.
        m_rotation = std::fmod(degrees, 360.0);
        updateBoundingRect();
        update();
    }
    bool isIdentity() const
    {
        return qFuzzyCompare(m_opacity, 1.0) && qFuzzyCompare(m_scale, 1.0) && qFuzzyIsNull(m_rotation);
    }

    // Room for the enlarged or turned drawing, centred on the widget; a scale below 1 keeps the
    // full rectangle. When turned, the factor stretches the shorter side to the diagonal, enough
    // for any angle: 30 by 40 at scale 1 has a diagonal of 50, so the factor is 50/30 and the
    // result 50 by about 67.
    QRectF boundingRectFor(const QRectF &rect) const override
    {
        qreal factor = std::max(m_scale, 1.0);
        if (!qFuzzyIsNull(m_rotation))
            factor *= std::hypot(rect.width(), rect.height()) /
                      std::max(1.0, std::min(rect.width(), rect.height()));
        const QSizeF size = rect.size() * factor;
        return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }

protected:
    void draw(QPainter *painter) override
    {
        if (isIdentity()) {
            drawSource(painter);
            return;
        }
        if (qFuzzyIsNull(m_opacity) || qFuzzyIsNull(m_scale))
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        // The pixmap is already in device pixels, so the painter's transform serves only to map
        // the centre there and is then replaced; combining the two would apply it twice.
        const QTransform saved = painter->worldTransform();
        const QPointF centre = saved.map(sourceBoundingRect(Qt::LogicalCoordinates).center());
        QTransform transform;
        // A point goes through these steps in reverse: centre to the origin, scale, rotate, move
        // back. Unrotated at scale 0.5, a point 20 pixels right of the centre lands 10 pixels
        // right of it.
        transform.translate(centre.x(), centre.y());
        transform.rotate(m_rotation);
        transform.scale(m_scale, m_scale);
        transform.translate(-centre.x(), -centre.y());
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplied so that an opacity already set on the painter still counts: 0.5 on 0.5 draws
        // at 0.25.
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setWorldTransform(transform);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_opacity = 1.0;
    qreal m_scale = 1.0;
    qreal m_rotation = 0.0;
};

// Null for an untouched widget, and also for one that carries another kind of graphics effect.
TransformEffect *existingEffect(const QWidget *widget)
{
    return widget ? qobject_cast<TransformEffect *>(widget->graphicsEffect()) : nullptr;
}

TransformEffect *effectOf(QWidget *widget)
{
    if (auto *effect = existingEffect(widget))
        return effect;
    auto *effect = new TransformEffect(widget);
    // A widget holds a single effect and owns it, so this deletes an effect of another kind that
    // was there.
    widget->setGraphicsEffect(effect);
    return effect;
}

// An untouched widget draws without an effect: offscreen rendering of every frame is not free.
void dropEffectIfIdle(QWidget *widget)
{
    TransformEffect *effect = existingEffect(widget);
    if (!effect || !effect->isIdentity())
        return;
    // One animation may end while another still drives the same effect, such as a fade during a
    // rotation. Dropping the effect then would delete the running one with it.
    const auto animations = effect->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly);
    for (const QAbstractAnimation *animation : animations) {
        if (animation->state() == QAbstractAnimation::Running)
            return;
    }
    widget->setGraphicsEffect(nullptr);
}

// What runs when an animation of a helper ends: the caller's block, then the effect's clean-up.
// It lives as a child of its animation, so that a replacing animation can end it by hand.
class Completion final : public QObject
{
public:
    Completion(QAbstractAnimation *animation, QWidget *widget, std::function<void()> done)
        : QObject(animation), m_widget(widget), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("completion"));
    }
    void run()
    {
        // Taken out before it is called, so the block runs at most once even if replaceRunning()
        // finds this animation again while it waits for deletion.
        auto done = std::exchange(m_done, {});
        // Deferred, because run() is normally called from inside this animation's finished signal.
        parent()->deleteLater();
        if (!m_widget)
            return;
        if (done)
            done();
        // Later: the effect owns the animation, which may still be inside its own signal.
        if (QWidget *widget = m_widget)
            QMetaObject::invokeMethod(
                widget, [widget]() { dropEffectIfIdle(widget); }, Qt::QueuedConnection);
    }

private:
    QPointer<QWidget> m_widget;
    std::function<void()> m_done;
};

// One running animation per kind and widget: a new fade replaces the running one. The replaced one
// stops where it is and its block still runs (a superseded animation counts as ended, as on the phone).
void replaceRunning(QObject *owner, const QString &kind)
{
    const auto running = owner->findChildren<QAbstractAnimation *>(kind, Qt::FindDirectChildrenOnly);
    for (QAbstractAnimation *animation : running) {
        // Without its name the old animation is not found again while it waits to be deleted.
        animation->setObjectName(QString());
        // Cut off before stop(), so the finished signal cannot reach the completion as well as the
        // call below.
        animation->disconnect();
        animation->stop();
        // Completion declares no meta-object of its own, so it is found by object name and cast
        // statically; no other child of an animation may use that name.
        if (auto *completion = static_cast<Completion *>(
                animation->findChild<QObject *>(QStringLiteral("completion"), Qt::FindDirectChildrenOnly)))
            completion->run();
    }
}

QPropertyAnimation *propertyAnimation(QObject *target, const char *property, QVariant from, QVariant to,
                                      int ms, QObject *parent)
{
    auto *animation = new QPropertyAnimation(target, property, parent);
    animation->setDuration(std::max(ms, 0));
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

// The kind becomes the object name by which replaceRunning() finds the animation later. The block
// goes to the Completion, so run() gets an empty one.
void startOwned(QAbstractAnimation *animation, const QString &kind, QWidget *widget,
                std::function<void()> done)
{
    animation->setObjectName(kind);
    auto *completion = new Completion(animation, widget, std::move(done));
    QObject::connect(animation, &QAbstractAnimation::finished, completion, &Completion::run);
    Animations::run(animation, {});
}

} // namespace

bool Animations::isEnabled()
{
    return enabledFlag();
}

void Animations::setEnabled(bool enabled)
{
    // Read when an animation starts, so those already running carry on.
    enabledFlag() = enabled;
}

void Animations::run(QAbstractAnimation *animation, std::function<void()> done)
{
    if (!animation)
        return;
    if (done)
        QObject::connect(animation, &QAbstractAnimation::finished, animation, std::move(done));
    animation->start();
    const int total = animation->totalDuration();
    // Jumping to the end emits finished before run() returns, which is how blocks run at once with
    // animations off. An endless animation reports a total of -1 and is left alone, as is one that
    // already ended inside start().
    if (animation->state() != QAbstractAnimation::Stopped && total >= 0 && (!isEnabled() || total == 0))
        animation->setCurrentTime(total);
}

void Animations::fadeIn(QWidget *widget, int ms, std::function<void()> done)
{
    if (!widget)
        return;
    effectOf(widget)->setOpacity(0.0);
    fadeTo(widget, 1.0, ms, std::move(done));
}

// The effect stays on at opacity 0 and draws nothing, but the widget is not hidden and still takes
// input.
void Animations::fadeOut(QWidget *widget, int ms, std::function<void()> done)
{
    fadeTo(widget, 0.0, ms, std::move(done));
}

void Animations::fadeTo(QWidget *widget, qreal opacity, int ms, std::function<void()> done)
{
    if (!widget)
        return;
    TransformEffect *effect = effectOf(widget);
    const QString kind = QStringLiteral("fade");
    replaceRunning(effect, kind);
    // Starts from where a replaced fade stopped: one interrupted at 0.4 continues from 0.4, over
    // the full new duration.
    auto *animation = propertyAnimation(effect, "opacity", effect->opacity(), opacity, ms, effect);
    startOwned(animation, kind, widget, std::move(done));
}

void Animations::popIn(QWidget *widget, int ms, std::function<void()> done)
{
    if (!widget)
        return;
    TransformEffect *effect = effectOf(widget);
    const QString kind = QStringLiteral("pop");
    replaceRunning(effect, kind);
    // A pop drives the opacity too, so a running fade would compete with it.
    replaceRunning(effect, QStringLiteral("fade"));
    auto *group = new QParallelAnimationGroup(effect);
    auto *grow = propertyAnimation(effect, "scale", 0.5, 1.0, ms, group);
    // Key values are placed on the eased progress, not on time. OutQuad reaches 0.7 after about
    // 45% of the duration, so with 300 ms the 1.05 peak comes near 136 ms, while the fade below
    // takes 210 ms.
    grow->setKeyValueAt(0.7, 1.05);
    grow->setEasingCurve(QEasingCurve::OutQuad);
    group->addAnimation(grow);
    group->addAnimation(propertyAnimation(effect, "opacity", 0.0, 1.0, ms * 7 / 10, group));
    startOwned(group, kind, widget, std::move(done));
}

void Animations::slide(QWidget *widget, QPoint from, QPoint to, int ms, std::function<void()> done,
                       QEasingCurve curve)
{
    if (!widget)
        return;
    const QString kind = QStringLiteral("slide");
    replaceRunning(widget, kind);
    widget->move(from);
    // Owned by the widget rather than an effect, so a slide runs beside a fade or pop without
    // replacing it.
    auto *animation = propertyAnimation(widget, "pos", from, to, ms, widget);
    animation->setEasingCurve(curve);
    startOwned(animation, kind, widget, std::move(done));
}

void Animations::startRotating(QWidget *widget, int msPerTurn)
{
    // A second call while rotating changes nothing, not even the speed.
    if (!widget || !isEnabled() || isRotating(widget))
        return;
    TransformEffect *effect = effectOf(widget);
    auto *animation = propertyAnimation(effect, "rotation", 0.0, 360.0, std::max(msPerTurn, 1), effect);
    animation->setObjectName(QStringLiteral("rotate"));
    animation->setLoopCount(-1);
    animation->start();
}

void Animations::stopRotating(QWidget *widget)
{
    TransformEffect *effect = existingEffect(widget);
    if (!effect)
        return;
    const auto running = effect->findChildren<QAbstractAnimation *>(QStringLiteral("rotate"));
    // Deleted at once rather than later, so isRotating() is false on return and dropEffectIfIdle()
    // does not see it as running.
    for (QAbstractAnimation *animation : running)
        delete animation;
    effect->setRotation(0.0);
    dropEffectIfIdle(widget);
}

bool Animations::isRotating(const QWidget *widget)
{
    const TransformEffect *effect = existingEffect(widget);
    return effect && effect->findChild<QAbstractAnimation *>(QStringLiteral("rotate"));
}

qreal Animations::opacity(const QWidget *widget)
{
    const TransformEffect *effect = existingEffect(widget);
    return effect ? effect->opacity() : 1.0;
}

qreal Animations::scale(const QWidget *widget)
{
    const TransformEffect *effect = existingEffect(widget);
    return effect ? effect->scale() : 1.0;
}

qreal Animations::rotation(const QWidget *widget)
{
    const TransformEffect *effect = existingEffect(widget);
    return effect ? effect->rotation() : 0.0;
}

} // namespace clawplay

#include "Animations.moc"
