/* raw_echo: the least a full-screen program can do with a key. It puts the terminal in raw
 * mode, shows a ready line, and writes whatever it reads straight back with one write() per
 * read, until Ctrl-D. Its echo time is the round trip of the pseudo-terminal itself. */
#include <errno.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const char ready[] = "\033[H\033[2Jraw echo ready\r\n";

int main(void) {
    struct termios saved, raw;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 2;
    raw = saved;
    raw.c_iflag &= ~(tcflag_t)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~(tcflag_t)OPOST;
    raw.c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 2;
    if (write(STDOUT_FILENO, ready, sizeof ready - 1) < 0) return 2;
    for (;;) {
        char buffer[4096];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const char *end = memchr(buffer, 4, (size_t)n);
        size_t length = end ? (size_t)(end - buffer) : (size_t)n;
        if (length > 0 && write(STDOUT_FILENO, buffer, length) < 0) break;
        if (end) break;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
