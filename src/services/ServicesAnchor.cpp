namespace clawplay { int servicesAnchor() { return 0; } }
