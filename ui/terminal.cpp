// The terminal backend's lifecycle: the terminal taken at start (raw modes, alternate screen,
// keyboard query, signal handlers) and given back at the end, and the backend that presents the
// grid through the writer and reads keys through the decoder, with the Esc delay, resizes, a stop
// and a lost terminal.
#include "ui/terminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ui/key_decoder_int.h"
#include "ui/keys.h"
#include "ui/mouse_report_int.h"
#include "ui/term_caps_int.h"
#include "ui/term_signals_int.h"
#include "ui/term_writer_int.h"

namespace
{

// How a lost terminal ends the program: its status and its line for standard error (empty until
// terminal_set_lost or the first loss makes it).
int lost_status = TERMINAL_EXIT_LOST;
char lost_message[160];
size_t lost_message_len = 0;

void set_lost(const char *program, int status)
{
    int n = std::snprintf(lost_message, sizeof lost_message,
                          "%.100s: the terminal went away (its input ended or failed)\n", program);
    lost_message_len = n > 0 ? std::min(static_cast<size_t>(n), sizeof lost_message - 1) : 0;
    lost_status = status;
}

// The lost terminal: restores what can be, says so on standard error and ends the process at
// once with its status.
[[noreturn]] void term_lost()
{
    term_restore_now();
    term_sig.active = 0;
    if (lost_message_len == 0)
        set_lost(program_invocation_short_name, lost_status);
    term_write_all(2, lost_message, lost_message_len);
    std::_Exit(lost_status);
}

int esc_delay_ms()
{
    const char *text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == 0)
        return 25;
    char *end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (*end != 0 || ms < 0 || ms > 10000)
        return 25;
    return static_cast<int>(ms);
}

// The terminal's size in columns and rows; from terminfo when the terminal does not tell.
void terminal_size(int fd, const TermCaps &caps, int *cols, int *rows)
{
    struct winsize ws {
    };
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        *cols = ws.ws_col;
        *rows = ws.ws_row;
        return;
    }
    *cols = caps.entry_columns > 0 ? caps.entry_columns : 80;
    *rows = caps.entry_rows > 0 ? caps.entry_rows : 24;
}

class TerminalBackend final : public ConsoleBackend
{
  public:
    TerminalBackend(const TermCaps &caps, int cols, int rows, int vis_cols, int vis_rows)
        : caps_(caps), writer_(caps), esc_delay_(esc_delay_ms())
    {
        decoder_.add_builtin();
        for (const auto &[bytes, key] : caps.keys)
            decoder_.add(bytes, key);
        decoder_.set_utf8(caps.utf8);
        if (!caps.ps.empty() && !caps.pe.empty())
            decoder_.set_paste_markers(caps.ps, caps.pe);
        // Bracketed paste is asked of every terminal; one whose entry does not say it takes it
        // may ignore it, and until its first bracketed paste a burst of text counts as one.
        decoder_.set_burst_paste(caps.be.empty());
        writer_.set_size(cols, rows);
        writer_.set_visible(vis_cols, vis_rows);
    }

    // Keys typed ahead are answered without presenting: the grid reaches the terminal only when
    // the next key is not there yet, so a burst of keys costs one presentation. A refused
    // character beeps and is no key; so does every key while the window is too small for the
    // screen, since nothing may happen that the user cannot see. Beeps never hold a key back:
    // the bell sounds when the keys waiting are answered, once for all of them.
    KeyCode read_key() override
    {
        decoder_.set_text_mode(text_mode());
        for (;;) {
            KeyCode key = 0;
            KeyDecoder::Status st = decoder_.take(&key, false);
            note_replies(st);
            // The clock is read only where a delay decides; bytes that came meanwhile count.
            if (st == KeyDecoder::PENDING && input_expired() && !take_waiting_input()) {
                st = decoder_.take(&key, true);
                note_replies(st);
            }
            if ((st == KeyDecoder::KEY || st == KeyDecoder::REFUSED) && writer_.too_small()) {
                ring();
                continue;
            }
            if (st == KeyDecoder::KEY) {
                last_was_paste_ = key == KC_PASTE;
                last_was_text_ = key == KC_TEXT;
                if (last_was_paste_ && decoder_.paste_refused() > 0) {
                    refusal_ = decoder_.refusal();
                    ring();
                }
                last_was_mouse_ = key == KC_MOUSE;
                if (last_was_mouse_ && !take_mouse())
                    continue;
                return key;
            }
            if (st == KeyDecoder::REFUSED) {
                refusal_ = decoder_.refusal();
                ring();
                continue;
            }
            if (!just_drained() && take_waiting_input())
                continue;
            if (st == KeyDecoder::PENDING)
                ask_if_alone();
            present();
            sound_bell();
            poll_input(st == KeyDecoder::PENDING ? pending_wait_ms() : question_wait_ms());
        }
    }

    int key_waiting() override
    {
        take_waiting_input();
        KeyCode key = 0;
        KeyDecoder::Status st;
        decoder_.set_text_mode(text_mode());
        while ((st = decoder_.peek(&key, input_expired())) == KeyDecoder::REFUSED ||
               (st == KeyDecoder::KEY && (writer_.too_small() || unasked_mouse(key)))) {
            bool refused = !(st == KeyDecoder::KEY && unasked_mouse(key));
            if (st == KeyDecoder::REFUSED)
                refusal_ = decoder_.refusal();
            decoder_.take(&key, input_expired());
            if (refused)
                ring();
        }
        note_replies(st);
        return st == KeyDecoder::KEY ? 1 : 0;
    }

    const char *paste_text() override { return last_was_paste_ ? decoder_.paste().c_str() : ""; }
    const char *typed_text() override { return last_was_text_ ? decoder_.text().c_str() : ""; }
    int take_refusal() override
    {
        int refusal = refusal_;
        refusal_ = TEXT_OK;
        return refusal;
    }

    const MouseEvent *mouse_event() override { return last_was_mouse_ ? &mouse_ : nullptr; }

    // The terminal's bell is one sound, however long the tone: the wait of a beep costs nothing.
    void speaker_on(unsigned) override
    {
        tone_ = true;
        ring();
    }

    void delay_ms(unsigned ms) override
    {
        if (tone_)
            return;
        present();
        sound_bell();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return;
            struct pollfd pfd = {term_sig.pipe_rd, POLLIN, 0};
            if (poll(&pfd, 1, static_cast<int>(left)) > 0)
                handle_signals();
            present();
        }
    }

    void speaker_off() override { tone_ = false; }

    // Asks the terminal whether it speaks the kitty keyboard protocol, with its device
    // attributes after it, which every terminal answers. The answers are taken from the input as
    // they come, so that start-up and the first frame never wait for them; when the terminal
    // speaks it, disambiguation goes on (a lone Esc then comes as a sequence of its own).
    void start_keyboard_query()
    {
        write_out(std::string(term_kitty_query));
        asked(kitty_wait_ms);
    }

    // Brings the terminal up to date with the grid in one write, comparing only the cells written
    // since the last time.
    void present()
    {
        int col = 0, row = 0, start = 0, end = 0, first = 0, last = 0, left = 0, right = 0;
        console_cursor_state(&col, &row, &start, &end);
        console_take_changed_rows(&first, &last, &left, &right);
        int top = 0, bottom = 0, lines = 0;
        console_take_scroll(&top, &bottom, &lines);
        if (lines != 0)
            writer_.scrolled(top, bottom, lines);
        write_out(writer_.present(console_cells(), col, row, start, end, first, last, left, right));
    }

    // The bell that a refusal asked for, once for every refusal since the last.
    void sound_bell()
    {
        if (bell_due_)
            write_out(caps_.bel);
        bell_due_ = false;
    }

  private:
    void ring() { bell_due_ = true; }

    // A mouse report where the program did not ask for tracking (another program left it on):
    // no click, dropped without a sound.
    bool unasked_mouse(KeyCode key) const { return key == KC_MOUSE && !caps_.mouse; }

    // The event of the mouse report just taken, its clicks counted; false, with no event, for a
    // report that the program did not ask for.
    bool take_mouse()
    {
        if (!caps_.mouse) {
            last_was_mouse_ = false;
            return false;
        }
        mouse_ = decoder_.mouse();
        clicks_.count(&mouse_, std::chrono::steady_clock::now());
        return true;
    }

    void write_out(const std::string &bytes)
    {
        if (!bytes.empty() &&
            !term_write_all(term_sig.out_fd, bytes.data(), bytes.size(), &term_sig.continued))
            term_lost();
    }

    // How long pending input may wait for more bytes since the last came: the Esc delay, the
    // marker delay of a bracketed paste or control string, or the pause that ends a burst.
    int input_delay_ms() const
    {
        switch (decoder_.waiting()) {
        case KeyDecoder::WAIT_MARKER:
            return marker_delay_ms;
        case KeyDecoder::WAIT_BURST:
            return burst_pause_ms;
        case KeyDecoder::WAIT_KEY:
            break;
        }
        return esc_delay_;
    }

    // Pending input may be resolved: its delay has passed, and, for the rest of a key, the
    // terminal has answered a question asked after its first byte (or does not answer).
    bool input_expired() const
    {
        return std::chrono::steady_clock::now() - last_input_ >=
                   std::chrono::milliseconds(input_delay_ms()) &&
               (decoder_.waiting() != KeyDecoder::WAIT_KEY || !question_open());
    }

    int ms_until(std::chrono::steady_clock::time_point when) const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        when - std::chrono::steady_clock::now())
                        .count();
        return left > 0 ? static_cast<int>(left) + 1 : 0;
    }

    // How long to wait for input while some is pending: until its delay has passed, then until
    // the terminal's answer.
    int pending_wait_ms() const
    {
        int left = ms_until(last_input_ + std::chrono::milliseconds(input_delay_ms()));
        if (left == 0 && decoder_.waiting() == KeyDecoder::WAIT_KEY && question_open())
            left = ms_until(question_end_);
        return left;
    }

    // How long to wait for input with nothing pending: for ever, or until an unanswered
    // question no longer counts.
    int question_wait_ms() const { return question_open() ? ms_until(question_end_) : -1; }

    // The rest of a key that a slow link cut off after its Esc arrives before the terminal's
    // answer to a question asked now, so that pending input is resolved only after the answer:
    // a cut sequence never becomes an Esc. Asked once per pending input, of a terminal that has
    // answered before and has no kitty keyboard (whose Esc needs no wait).
    void ask_if_alone()
    {
        if (!answers_ || confirmed_ || question_open() || term_sig.kitty != 0 ||
            decoder_.waiting() != KeyDecoder::WAIT_KEY)
            return;
        write_out(std::string(term_attributes_query));
        asked(question_wait_max_ms);
    }

    void asked(int wait_ms)
    {
        question_end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        question_pending_ = true;
    }

    // A question was asked and its answer has neither come nor been given up on.
    bool question_open() const
    {
        return question_pending_ && std::chrono::steady_clock::now() < question_end_;
    }

    // Takes note of what the terminal answered, after a take that gave st: the device
    // attributes end a question (and show that the terminal answers; input still pending came
    // before them), the kitty reply turns disambiguation on. A question not answered in time is
    // not asked again.
    [[gnu::always_inline]] void note_replies(KeyDecoder::Status st)
    {
        if (st != KeyDecoder::PENDING)
            confirmed_ = false;
        if (decoder_.replies() != replies_seen_ || question_pending_)
            note_new_replies(st);
    }
    void note_new_replies(KeyDecoder::Status st)
    {
        replies_seen_ = decoder_.replies();
        if (decoder_.attributes_replies() != attributes_seen_) {
            attributes_seen_ = decoder_.attributes_replies();
            answers_ = true; // also when the answer came late
            confirmed_ = question_pending_ && st == KeyDecoder::PENDING;
            question_pending_ = false;
        } else if (question_pending_ && !question_open()) {
            question_pending_ = false;
            answers_ = false;
        }
        if (decoder_.kitty_replied() && term_sig.kitty == 0) {
            term_sig.kitty = 1;
            write_out(std::string(term_kitty_on));
        }
    }

    // The last read left nothing waiting (it did not fill the buffer) and came less than
    // drained_for ago: a poll for more would almost never find any, and bytes that came since
    // wake the next wait at once. After longer work the keys typed meanwhile are looked for.
    bool just_drained() const
    {
        return drained_ && std::chrono::steady_clock::now() - last_input_ < drained_for;
    }

    // Takes every byte that is already waiting; true when some came.
    bool take_waiting_input()
    {
        bool any = false;
        while (poll_input(0))
            any = true;
        return any;
    }

    // Waits up to timeout_ms (-1 for ever) for input or a signal, and takes what came; true when
    // bytes came.
    bool poll_input(int timeout_ms)
    {
        struct pollfd fds[2] = {{term_sig.in_fd, POLLIN, 0}, {term_sig.pipe_rd, POLLIN, 0}};
        int n = poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno != EINTR && errno != EAGAIN)
                term_lost();
            handle_signals();
            return false;
        }
        if ((fds[1].revents & POLLIN) != 0)
            handle_signals();
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0)
            term_lost();
        if ((fds[0].revents & POLLIN) != 0) {
            char bytes[1024];
            ssize_t got = ::read(term_sig.in_fd, bytes, sizeof bytes);
            if (got > 0) {
                auto before = last_input_;
                last_input_ = std::chrono::steady_clock::now();
                // The bytes came at once when they woke a wait (the backend saw them come), went
                // on from a read that filled the buffer, or came faster than anyone types since
                // the last read took everything: less than typing_gap for each byte.
                bool at_once =
                    timeout_ms != 0 || !drained_ || last_input_ - before < typing_gap * got;
                drained_ = static_cast<size_t>(got) < sizeof bytes;
                decoder_.feed(bytes, static_cast<size_t>(got), at_once);
                return true;
            }
            if (got == 0 || (errno != EINTR && errno != EAGAIN))
                term_lost();
        } else if ((fds[0].revents & POLLHUP) != 0) {
            term_lost();
        }
        return false;
    }

    void handle_signals()
    {
        char drain[64];
        while (::read(term_sig.pipe_rd, drain, sizeof drain) > 0) {
        }
        if (term_sig.continued != 0) {
            term_sig.continued = 0;
            tcsetattr(term_sig.in_fd, TCSANOW, &term_sig.raw);
            write_out(term_setup_sequence(caps_));
            if (term_sig.kitty != 0)
                write_out(std::string(term_kitty_on));
            term_sig.resized = 1;
        }
        if (term_sig.resized != 0) {
            term_sig.resized = 0;
            int cols = 0, rows = 0;
            terminal_size(term_sig.out_fd, caps_, &cols, &rows);
            writer_.set_visible(cols, rows);
        }
    }

    TermCaps caps_;
    TermWriter writer_;
    KeyDecoder decoder_;
    static constexpr int kitty_wait_ms = 100; // longest wait for the start-up question's answer
    // Longest wait for the answer that shows pending input is all there is; one not answered in
    // time is not asked again.
    static constexpr int question_wait_max_ms = 500;
    // A bracketed paste or control string whose end marker does not come within this many ms
    // of its last bytes ends with what came, so that a lost marker never swallows the keys
    // after it.
    static constexpr int marker_delay_ms = 1000;
    // A burst of text taken as a paste ends when its reads pause this long.
    static constexpr int burst_pause_ms = 50;
    // Less time than this for each byte of a read since the last: too fast for typing, so the
    // bytes came at once.
    static constexpr std::chrono::milliseconds typing_gap{20};
    static constexpr std::chrono::milliseconds drained_for{1};
    int esc_delay_;                 // ms a lone Esc waits for more bytes
    bool last_was_paste_ = false;   // the last key read was KC_PASTE
    bool last_was_text_ = false;    // the last key read was KC_TEXT
    int refusal_ = TEXT_OK;         // why a character was last refused, until key_refusal()
    bool last_was_mouse_ = false;   // the last key read was KC_MOUSE, with mouse_
    MouseEvent mouse_{};            // its event, the clicks counted
    MouseClicks clicks_;            // the presses so far, for double clicks
    bool bell_due_ = false;         // a refusal asked for the bell, not yet sounded
    bool tone_ = false;             // between speaker_on and speaker_off
    bool answers_ = false;          // the terminal answers the device attributes question
    bool question_pending_ = false; // asked; its answer has not come
    unsigned replies_seen_ = 0;     // the decoder's count of replies, as last noted
    unsigned attributes_seen_ = 0;  // and of device attributes answers
    bool confirmed_ = false;        // an answer came after the input now pending
    std::chrono::steady_clock::time_point question_end_{}; // when its answer no longer counts
    std::chrono::steady_clock::time_point last_input_{};   // when the last bytes came
    bool drained_ = false; // the read at last_input_ took everything that was waiting
};

TerminalBackend *backend = nullptr;
bool opened_tty = false;  // in_fd is our own /dev/tty, closed at the end
bool out_opened = false;  // out_fd is our own descriptor, closed at the end
bool signal_keys = false; // the terminal's signal keys kept (terminal_keep_signal_keys)
bool use_mouse = false;   // mouse tracking asked for (terminal_use_mouse)

void close_own_fds()
{
    if (out_opened && term_sig.out_fd != term_sig.in_fd)
        close(term_sig.out_fd);
    if (opened_tty)
        close(term_sig.in_fd);
    opened_tty = out_opened = false;
    term_sig.in_fd = term_sig.out_fd = -1;
}

// Finds the terminal: standard input when it is one, /dev/tty otherwise; output goes to the same
// descriptor, or, when standard input is open for reading only, to standard output or a /dev/tty
// of its own. Its modes are saved. False, with nothing left open, when there is no terminal.
bool open_terminal()
{
    int fd = 0;
    if (isatty(0) == 0) {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return false;
        opened_tty = true;
    }
    term_sig.in_fd = fd;
    term_sig.out_fd = fd;
    if (!opened_tty && (fcntl(0, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        term_sig.out_fd = isatty(1) != 0 ? 1 : open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        out_opened = term_sig.out_fd != 1;
    }
    if (isatty(term_sig.in_fd) == 0 || term_sig.out_fd < 0 ||
        tcgetattr(term_sig.in_fd, &term_sig.saved) != 0) {
        close_own_fds();
        return false;
    }
    return true;
}

// Prepares what giving the terminal back needs before anything is changed: the restore
// sequence and the modes of the run (raw input without echo, signal keys, flow control or CR
// translation), and the self-pipe. False, with nothing left open, when the pipe cannot be made.
bool prepare_restore(const TermCaps &caps)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        close_own_fds();
        return false;
    }
    term_sig.pipe_rd = pipe_fds[0];
    term_sig.pipe_wr = pipe_fds[1];

    std::string restore = term_restore_sequence(caps);
    term_sig.restore_len = std::min(restore.size(), sizeof term_sig.restore);
    std::memcpy(term_sig.restore, restore.data(), term_sig.restore_len);

    term_sig.raw = term_sig.saved;
    term_sig.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                   IGNCR | ICRNL | IXON | IXOFF);
    term_sig.raw.c_lflag &=
        ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | (signal_keys ? 0 : ISIG) | IEXTEN);
    term_sig.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    term_sig.raw.c_cflag |= CS8;
    term_sig.raw.c_cc[VMIN] = 1;
    term_sig.raw.c_cc[VTIME] = 0;
    return true;
}

} // namespace

void terminal_keep_signal_keys(bool keep)
{
    signal_keys = keep;
}

void terminal_use_mouse(bool use)
{
    use_mouse = use;
}

bool terminal_mouse_setting(const char *value)
{
    return value == nullptr || (strcasecmp(value, "off") != 0 && std::strcmp(value, "0") != 0);
}

int terminal_start()
{
    if (term_sig.active != 0)
        return TERMINAL_OK;
    // The categories of the user's locale that the toolkit and the C library use here: the
    // character set, the decimal point of the numbers shown, the C library's messages. Each
    // category loaded costs every running copy memory of its own, so the others stay "C".
    for (int category : {LC_CTYPE, LC_NUMERIC, LC_MESSAGES})
        std::setlocale(category, "");
    if (!open_terminal())
        return TERMINAL_NO_TTY;
    TermCaps caps;
    if (!term_caps_load(term_sig.out_fd, &caps) || caps.cup.empty()) {
        close_own_fds();
        return TERMINAL_NO_TERMINFO;
    }
    caps.mouse = caps.mouse && use_mouse;
    if (!prepare_restore(caps))
        return TERMINAL_NO_TTY;

    int cols = 0, rows = 0;
    terminal_size(term_sig.out_fd, caps, &cols, &rows);
    backend = new TerminalBackend(caps, std::min<int>(cols, CONSOLE_MAX_COLUMNS),
                                  std::min<int>(rows, CONSOLE_MAX_ROWS), cols, rows);

    static bool at_exit_registered = false;
    if (!at_exit_registered)
        at_exit_registered = std::atexit(term_restore_now) == 0;
    term_sig.resized = 0;
    term_sig.continued = 0;
    term_sig.active = 1;
    term_signals_install();
    tcsetattr(term_sig.in_fd, TCSADRAIN, &term_sig.raw);
    std::string setup = term_setup_sequence(caps);
    term_write_all(term_sig.out_fd, setup.data(), setup.size());
    term_sig.kitty = 0;
    backend->start_keyboard_query();
    console_install(backend, cols, rows);
    backend->present();
    malloc_trim(0); // start-up's freed memory goes back: a running copy holds only what it uses
    return TERMINAL_OK;
}

void terminal_set_lost(const char *program, int status)
{
    set_lost(program != nullptr ? program : "", status);
}

const char *terminal_start_problem(int result)
{
    static char text[160];
    const char *term = std::getenv("TERM");
    if (result == TERMINAL_NO_TTY) {
        std::snprintf(text, sizeof text,
                      "no terminal: standard input is none and /dev/tty cannot be opened");
    } else if (term == nullptr || *term == 0) {
        std::snprintf(text, sizeof text, "TERM is not set: it names the type of the terminal");
    } else {
        // The value as it stands where it is plain text; a terminal must never be sent it raw.
        char shown[64];
        size_t n = 0;
        const char *p = term;
        for (; *p != 0 && n + 8 < sizeof shown; ++p) {
            auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
                shown[n++] = static_cast<char>(c);
            else
                n += static_cast<size_t>(std::snprintf(shown + n, sizeof shown - n, "\\x%02X", c));
        }
        std::snprintf(shown + n, sizeof shown - n, "%s", *p != 0 ? "..." : "");
        std::snprintf(text, sizeof text,
                      "the terminal type TERM=\"%s\" is unknown to terminfo or cannot place the "
                      "cursor",
                      shown);
    }
    return text;
}

void terminal_stop()
{
    if (term_sig.active == 0)
        return;
    backend->sound_bell();
    term_restore_now();
    term_sig.active = 0;
    term_sig.kitty = 0;
    term_signals_remove();
    console_install(nullptr, 0, 0);
    delete backend;
    backend = nullptr;
    close(term_sig.pipe_rd);
    close(term_sig.pipe_wr);
    term_sig.pipe_rd = term_sig.pipe_wr = -1;
    close_own_fds();
}
