namespace clawplay { int widgetsAnchor() { return 0; } }
