namespace clawplay {
int servicesAnchor()
{
    return 0;
}
} // namespace clawplay
