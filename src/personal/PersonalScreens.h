#pragma once

// Registers the personal centre's screens with the screen registry (storyboard identifiers and classes).
void registerPersonalScreens();
