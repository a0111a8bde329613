#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QSoundEffect;

namespace clawplay {

// Plays one sound from the application's resources: a short effect or looping music. A sound is named as
// the screens name it (name and type, "button" / "mp3"); the program ships its sounds as WAV files under
// ":/sounds/", so a name whose file of the asked type is missing is played from its WAV rendition. A
// sound that cannot be found or played plays nothing; every call stays safe.
class AudioPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioPlayer)
public:
    AudioPlayer(const QString &name, const QString &type, QObject *parent = nullptr);
    ~AudioPlayer() override;

    // The resource that plays for (name, type), or an empty URL when there is none.
    static QUrl resourceFor(const QString &name, const QString &type);

    bool isLoaded() const { return !m_source.isEmpty(); }
    QUrl source() const { return m_source; }
    // Number of times to play; -1 plays until stopped.
    void setNumberOfLoops(int loops);
    void setVolume(float volume);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    // True between play() and stop() / pause() (also when the machine has no audio output).
    bool isPlaying() const { return m_playing; }

private:
    QUrl m_source;
    QSoundEffect *m_effect = nullptr;
    bool m_playing = false;
};

} // namespace clawplay
