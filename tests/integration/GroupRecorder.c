/*
 * Stands for a program of the user's that the application is made to start, for the integration
 * tests: appends the Gid line of its own status ("Gid:" real, effective, saved and filesystem
 * group) to "<this program>.ran" and exits. Its arguments, whatever they are, are ignored.
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(void)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - sizeof ".ran");
    if (length <= 0)
        return 1;
    strcpy(path + length, ".ran");
    FILE* status = fopen("/proc/self/status", "r");
    FILE* out = fopen(path, "a");
    if (status == NULL || out == NULL)
        return 1;
    char line[512];
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "Gid:", 4) == 0)
            fputs(line, out);
    }
    fclose(status);
    return fclose(out) == 0 ? 0 : 1;
}
