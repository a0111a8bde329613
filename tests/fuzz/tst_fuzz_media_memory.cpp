// The fuzz targets' pool of FFmpeg blocks: a freed block it keeps is poisoned until it is handed out again,
// so that a use after free into it is still reported (AddressSanitizer builds only).
#include <QtTest>

extern "C" {
#include <libavutil/mem.h>
}

#if defined(__SANITIZE_ADDRESS__)
#define CLAWPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLAWPLAY_ASAN 1
#endif
#endif
#ifdef CLAWPLAY_ASAN
#include <sanitizer/asan_interface.h>
#endif

class TestFuzzMediaMemory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keptBlocksArePoisonedUntilHandedOutAgain_data()
    {
        QTest::addColumn<bool>("grown"); // freed by growing it (av_reallocp), else by av_free
        QTest::newRow("freed") << false;
        QTest::newRow("grown out of") << true;
    }
    void keptBlocksArePoisonedUntilHandedOutAgain()
    {
#ifndef CLAWPLAY_ASAN
        QSKIP("needs AddressSanitizer");
#else
        QFETCH(bool, grown);
        constexpr std::size_t kBytes = 256 * 1024;
        auto *block = static_cast<char *>(av_malloc(kBytes));
        QVERIFY(block);
        std::memset(block, 1, kBytes);
        char *kept = block;
        if (grown) {
            QCOMPARE(av_reallocp(&block, 4 * kBytes), 0);
            QVERIFY(block != kept);
        } else {
            av_free(block);
            block = nullptr;
        }
        QVERIFY(__asan_address_is_poisoned(kept));
        QVERIFY(__asan_address_is_poisoned(kept + kBytes - 1));
        // Handed out again for about the same size: as accessible as it was.
        auto *again = static_cast<char *>(av_mallocz(kBytes - 1000));
        QCOMPARE(again, kept);
        QCOMPARE(__asan_region_is_poisoned(again, kBytes), nullptr);
        av_free(again);
        av_free(block);
#endif
    }
};

QTEST_MAIN(TestFuzzMediaMemory)
#include "tst_fuzz_media_memory.moc"
