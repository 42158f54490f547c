// The capabilities of xterm-256color as its terminfo entry gives them, for tests, fuzz targets
// and benchmarks that drive the terminal writer without a terminal.
#pragma once

#include "ui/term_caps_int.h"

// xterm-256color's capabilities in a locale whose character set is UTF-8 or not.
inline TermCaps xterm_caps(bool utf8 = true)
{
    TermCaps c;
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.cub1 = "\b";
    c.cuf1 = "\x1b[C";
    c.cub = "\x1b[%p1%dD";
    c.cuf = "\x1b[%p1%dC";
    c.clear = "\x1b[H\x1b[2J";
    c.csr = "\x1b[%i%p1%d;%p2%dr";
    c.ind = "\n";
    c.ri = "\x1bM";
    c.il1 = "\x1b[L";
    c.dl1 = "\x1b[M";
    c.vpa = "\x1b[%i%p1%dd";
    c.hpa = "\x1b[%i%p1%dG";
    c.ech = "\x1b[%p1%dX";
    c.bce = true;
    c.sgr0 = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    c.colors = 256;
    c.civis = "\x1b[?25l";
    c.sc = "\x1b"
           "7";
    c.rc = "\x1b"
           "8";
    c.cnorm = "\x1b[?12l\x1b[?25h";
    c.ss = "\x1b[%p1%d q";
    c.smcup = "\x1b[?1049h";
    c.rmcup = "\x1b[?1049l";
    c.smacs = "\x1b(0";
    c.rmacs = "\x1b(B";
    c.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.bel = "\a";
    c.be = "\x1b[?2004h";
    c.bd = "\x1b[?2004l";
    c.ps = "\x1b[200~";
    c.pe = "\x1b[201~";
    c.xterm_like = true;
    c.auto_margins = true;
    c.newline_glitch = true;
    c.utf8 = utf8;
    return c;
}
