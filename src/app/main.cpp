// The process entry of the installed game.
#include "app/installed_main.h"

int main(int argc, char** argv) { return tolvane::Installed_Main(argc, argv); }
