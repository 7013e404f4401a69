#include "editor/MainComp.h"

void MainComp::showBankMenu() {}
void MainComp::showTransferMenu() {}
void MainComp::showBankFileMenu() {}
