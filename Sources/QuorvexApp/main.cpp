// Quorvex's entry point. The shell is assembled unit by unit; until the
// tray, panel and settings exist this says so instead of failing.
#include <cstdio>

int main()
{
    std::puts("Quorvex: the switcher shell is not assembled yet; see README.md for what works today.");
    return 0;
}
