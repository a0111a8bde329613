#pragma once

// Registers the sign-in screens that other code opens by name ("SelectLoginCtrl", ...).
// Called once at start-up, before the first screen is chosen.
void registerSignInScreens();
