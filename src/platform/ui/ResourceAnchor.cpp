// Anchors the compiled-in resources (pictures, sounds, strings, data) in their own library.
namespace clawplay {
int resourceAnchor()
{
    return 0;
}
} // namespace clawplay
