/*
 * Stands for a program of the user's that the application is made to start, for the integration
 * tests: appends the Gid line of its own status ("Gid:" real, effective, saved and filesystem
 * group) to "<this program>.ran" and exits. With "--with-parent" first it appends its parent's
 * too (a shell that started it, which may have shed only part of a group it was given). What it
 * records is written at once, so a reader never sees half of it. Further arguments, whatever they
 * are, are ignored.
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static size_t appendGidLine(const char* statusPath, char* text, size_t used, size_t size)
{
    FILE* status = fopen(statusPath, "r");
    if (status == NULL)
        return used;
    char line[512];
    while (fgets(line, sizeof line, status) != NULL) {
        const size_t length = strlen(line);
        if (strncmp(line, "Gid:", 4) == 0 && used + length < size) {
            memcpy(text + used, line, length);
            used += length;
        }
    }
    fclose(status);
    return used;
}

int main(int argc, char** argv)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - sizeof ".ran");
    if (length <= 0)
        return 1;
    strcpy(path + length, ".ran");
    char text[2048];
    size_t used = appendGidLine("/proc/self/status", text, 0, sizeof text);
    if (argc > 1 && strcmp(argv[1], "--with-parent") == 0) {
        char parent[64];
        snprintf(parent, sizeof parent, "/proc/%d/status", (int)getppid());
        used = appendGidLine(parent, text, used, sizeof text);
    }
    const int out = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0)
        return 1;
    const int written = write(out, text, used) == (ssize_t)used;
    return close(out) == 0 && written ? 0 : 1;
}
