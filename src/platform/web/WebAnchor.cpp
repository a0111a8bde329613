namespace clawplay { int webAnchor() { return 0; } }
