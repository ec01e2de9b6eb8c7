#include <cstdio>

int main()
{
    std::printf("Veskaro %s\n", VESKARO_VERSION);
    return 0;
}
