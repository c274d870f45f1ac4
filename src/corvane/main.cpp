#include <cstdio>

// Until the windows exist, the application shows what it can do from the console.
int main()
{
    std::puts("Tavelin: the application window is not built yet; the domain model and its tests are.");
    return 0;
}
