#include "platform/media/AudioPlayer.h"

#include <QFile>
#include <QSoundEffect>

namespace clawplay {

AudioPlayer::AudioPlayer(const QString &name, const QString &type, QObject *parent)
    : QObject(parent), m_source(resourceFor(name, type))
{
    if (m_source.isEmpty())
        return;
    m_effect = new QSoundEffect(this);
    m_effect->setSource(m_source);
}

AudioPlayer::~AudioPlayer() = default;

QUrl AudioPlayer::resourceFor(const QString &name, const QString &type)
{
    // Names come from the program itself, never from a server; still, no path may leave the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        type.contains(QLatin1Char('/')))
        return {};
    for (const QString &suffix : {type, QStringLiteral("wav")}) {
        const QString path = QStringLiteral(":/sounds/%1.%2").arg(name, suffix);
        // QSoundEffect decodes WAV only: another type is taken only when its file is a WAV file.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(4) == "RIFF")
            return QUrl(QStringLiteral("qrc") + path);
    }
    return {};
}

void AudioPlayer::setNumberOfLoops(int loops)
{
    if (m_effect)
        m_effect->setLoopCount(loops < 0 ? QSoundEffect::Infinite : loops);
}

void AudioPlayer::setVolume(float volume)
{
    if (m_effect)
        m_effect->setVolume(volume);
}

void AudioPlayer::play()
{
    if (!m_effect)
        return;
    m_playing = true;
    m_effect->play();
}

void AudioPlayer::pause()
{
    // A sound effect has no pause of its own: it stops, and play() starts it again from the beginning.
    m_playing = false;
    if (m_effect)
        m_effect->stop();
}

void AudioPlayer::stop()
{
    m_playing = false;
    if (m_effect)
        m_effect->stop();
}

} // namespace clawplay
