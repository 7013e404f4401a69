#include "editor/MainComp.h"

void MainComp::showEditMenu() {}
void MainComp::showProgramFileMenu() {}
void MainComp::showCategoryMenu (int, int, int) {}
void MainComp::showProgramMenu (int, int) {}
void MainComp::showProgramSelectMenu() {}
void MainComp::showSendMenu() {}
void MainComp::copyProgram() {}
void MainComp::pasteProgram (bool, int, int) {}
void MainComp::refreshProgram() {}
void MainComp::requestEditBuffer() {}
