// How a program runs its wizard once its edition and resources are in
// place: in real windows on the Qt backend when a display is there; with
// "--headless" (how the tests run a program) on the headless backend, which
// answers every box by itself and reports the pages on standard error;
// with neither, the program says that no display is there and ends with
// exit code 1.
#pragma once

int RunWizard(int argc, char** argv);
