#pragma once

// Registers the lobby's screens that other code opens by name. Called once at start-up.
void registerLobbyScreens();
