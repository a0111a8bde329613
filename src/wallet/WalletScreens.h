#pragma once

// Registers the wallet's screens that other code opens by name. Called once at start-up.
void registerWalletScreens();
