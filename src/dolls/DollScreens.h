#pragma once

// Registers the doll screens that other code opens by name. Called once at start-up.
void registerDollScreens();
