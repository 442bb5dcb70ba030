#pragma once
// The login window's pages as people see them.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// The names of the login scenes ("login", "login-register", ...).
const std::vector<std::string>& LoginSceneNames();
// Shows the login window on the scene's page; whenShown gets its window. False for an unknown
// name.
bool ShowLoginScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
