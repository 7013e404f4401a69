#pragma once

// The panel's sections that the editor tests reach for by name.
constexpr int amplifier = 2, filter1 = 5, envelope4 = 10;
