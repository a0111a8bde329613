// The source of the target that owns the test suites' shared precompiled header.
