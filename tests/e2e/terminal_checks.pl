#!/usr/bin/perl
# Checks of test_terminals.sh on what one terminal type shows and receives.
#
# A screen is what `tmux capture-pane -p -e -N` prints for the pane: UTF-8 text with SGR
# changes that carry over from line to line, and line-drawing cells as their VT100 letters
# between SO and SI. Each cell is read as its character, its colours as ANSI numbers
# (foreground 0-15, background 0-7, '-' for the terminal's own), bold, reverse and whether it
# is a line-drawing cell.
#
#   terminal_checks.pl pen SCREEN COLUMN ROW      the cell's pen: "FORE/BACK/BOLD/REVERSE"
#   terminal_checks.pl same KIND REF SCREEN       SCREEN shows what REF (xterm-256color in
#       UTF-8) shows, as a terminal of this kind can: utf8-16, utf8-8, utf8-0, c-16, c-8, c-0
#       (locale, then colours: 16 or more, 8, none). Outside UTF-8 every character is ASCII,
#       the same where REF has ASCII, and a line-drawing cell where REF has a box piece or a
#       shade. With 8 colours the bright half is bold; without colours a bright foreground is
#       bold and a coloured background is reverse video.
#   terminal_checks.pl wire KIND CAPS WIRE        WIRE (the bytes the program sent) holds
#       only escape sequences of the shapes in CAPS (hex lines, one expanded capability of
#       the terminal's entry each; digit runs stand for any number), no control byte other
#       than those the capabilities hold, no padding text, no UTF-8 outside a UTF-8 locale
#       and no colour the terminal does not have.
# Exit status 0 when the check holds; 1, with the first difference, when it does not.
use strict;
use warnings;
use Encode qw(decode);
binmode(STDOUT, ":encoding(UTF-8)");

sub slurp {
    my ($path) = @_;
    open(my $fh, '<:raw', $path) or die "cannot read $path: $!\n";
    local $/;
    my $bytes = <$fh>;
    return $bytes;
}

sub fail {
    print "@_\n";
    exit 1;
}

# SGR parameters of tmux's captures, applied to a pen.
sub apply_sgr {
    my ($pen, $params) = @_;
    my @p = length $params ? split(/;/, $params) : (0);
    while (@p) {
        my $n = shift @p;
        $n = 0 if $n eq '';
        if ($n == 0) { @$pen{qw(fore back bold reverse)} = ('-', '-', 0, 0) }
        elsif ($n == 1) { $pen->{bold} = 1 }
        elsif ($n == 22) { $pen->{bold} = 0 }
        elsif ($n == 7) { $pen->{reverse} = 1 }
        elsif ($n == 27) { $pen->{reverse} = 0 }
        elsif ($n >= 30 && $n <= 37) { $pen->{fore} = $n - 30 }
        elsif ($n >= 90 && $n <= 97) { $pen->{fore} = $n - 90 + 8 }
        elsif ($n == 39) { $pen->{fore} = '-' }
        elsif ($n >= 40 && $n <= 47) { $pen->{back} = $n - 40 }
        elsif ($n >= 100 && $n <= 107) { $pen->{back} = $n - 100 + 8 }
        elsif ($n == 49) { $pen->{back} = '-' }
        elsif (($n == 38 || $n == 48) && @p >= 2 && $p[0] == 5) {
            shift @p;
            $pen->{$n == 38 ? 'fore' : 'back'} = shift @p;
        }
    }
}

# The cells of a capture: a list of rows, each a list of cells.
sub read_screen {
    my ($path) = @_;
    my $text = decode('UTF-8', slurp($path));
    my %pen = (fore => '-', back => '-', bold => 0, reverse => 0);
    my $acs = 0;
    my @rows;
    for my $line (split(/\n/, $text, -1)) {
        my @cells;
        while (length $line) {
            if ($line =~ s/^\e\[([0-9;]*)m//) { apply_sgr(\%pen, $1) }
            elsif ($line =~ s/^\x0e//) { $acs = 1 }
            elsif ($line =~ s/^\x0f//) { $acs = 0 }
            elsif ($line =~ s/^\e\(([0B])//) { $acs = $1 eq '0' }
            else {
                $line =~ s/^(.)//s;
                push @cells, { %pen, char => $1, acs => $acs };
            }
        }
        push @rows, \@cells;
    }
    pop @rows if @rows && !@{ $rows[-1] };
    return \@rows;
}

sub pen_text {
    my ($c) = @_;
    return "$c->{fore}/$c->{back}/$c->{bold}/$c->{reverse}";
}

sub cell_at {
    my ($screen, $x, $y) = @_;
    my $row = $screen->[$y - 1] // [];
    return $row->[$x - 1] // { char => ' ', fore => '-', back => '-', bold => 0, reverse => 0,
                               acs => 0 };
}

# The pen a terminal of this kind shows for a cell of the reference.
sub expected_pen {
    my ($colours, $ref) = @_;
    return {%$ref} if $colours eq '16';
    my ($fore, $back) = ($ref->{fore}, $ref->{back});
    my $bright = $fore ne '-' && $fore >= 8 ? 1 : 0;
    if ($colours eq '8') {
        return { fore => $fore eq '-' ? '-' : $fore & 7, back => $back, bold => $bright,
                 reverse => 0 };
    }
    my $coloured = $back ne '-' && $back != 0 ? 1 : 0;
    return { fore => '-', back => '-', bold => $bright, reverse => $coloured };
}

# What of a pen shows: the colour and boldness of a blank cannot be seen.
sub visible_pen {
    my ($pen, $blank) = @_;
    return $blank ? "/$pen->{back}//$pen->{reverse}" : pen_text($pen);
}

sub same {
    my ($kind, $ref_path, $path) = @_;
    my ($locale, $colours) = split(/-/, $kind);
    my $ref = read_screen($ref_path);
    my $screen = read_screen($path);
    fail("the screen has " . @$screen . " rows") unless @$screen == 25;
    for my $y (1 .. 25) {
        fail("row $y has " . @{ $screen->[$y - 1] } . " cells") if @{ $screen->[$y - 1] } > 80;
        for my $x (1 .. 80) {
            my $r = cell_at($ref, $x, $y);
            my $c = cell_at($screen, $x, $y);
            my $where = "cell ($x, $y), '$r->{char}' in the reference";
            if ($locale eq 'utf8') {
                fail("$where shows '$c->{char}'") unless $c->{char} eq $r->{char};
            } else {
                fail("$where shows a non-ASCII character") if $c->{char} =~ /[^\x20-\x7e]/;
                if ($r->{char} =~ /[\x20-\x7e]/) {
                    fail("$where shows '$c->{char}'") unless $c->{char} eq $r->{char};
                }
                my $box = $r->{char} =~ /[\x{2500}-\x{259f}]/ ? 1 : 0;
                fail("$where: line-drawing cell $c->{acs}, expected $box") if $c->{acs} != $box;
                fail("$where shows a blank") if $r->{char} ne ' ' && $c->{char} eq ' ';
            }
            my $blank = $r->{char} eq q( );
            my $want = visible_pen(expected_pen($colours, $r), $blank);
            my $got = visible_pen($c, $blank);
            fail("$where has pen $got, expected $want") unless $got eq $want;
        }
    }
}

# An escape sequence: a control sequence (CSI), an operating system command, or Esc with
# intermediate bytes and a final one (a character set, a save or restore).
my $escape = qr/\e(?:\[[\x30-\x3f]*[\x20-\x2f]*[\x40-\x7e]|\][^\x07\e]*(?:\x07|\e\\)|[\x20-\x2f]*[\x30-\x7e])/;
my $control = qr/[\x00-\x1a\x1c-\x1f\x7f]/;

# The escape sequences in a string of bytes, each with its digit runs as '#'.
sub shapes {
    my ($bytes) = @_;
    return map { s/[0-9]+/#/gr } $bytes =~ /($escape)/g;
}

# The control bytes outside escape sequences.
sub bare_controls {
    my ($bytes) = @_;
    return ($bytes =~ s/$escape//gr) =~ /($control)/g;
}

sub printable {
    my ($s) = @_;
    $s =~ s/([^\x21-\x7e])/sprintf('<%02X>', ord $1)/ge;
    return $s;
}

sub wire {
    my ($kind, $caps_path, $wire_path) = @_;
    my ($locale, $colours) = split(/-/, $kind);
    my (%declared, %controls);
    for my $hex (split(/\n/, slurp($caps_path))) {
        my $cap = pack('H*', $hex =~ s/\s+//gr);
        $declared{$_} = 1 for shapes($cap);
        $controls{$_} = 1 for bare_controls($cap);
    }
    # The shell moves the cursor by address only: a CR, LF, backspace, tab, bell or NUL of its
    # own would move it where the shadow copy does not expect, or sound.
    delete @controls{"\r", "\n", "\b", "\t", "\a", "\0"};
    my $wire = slurp($wire_path);
    fail("padding text in the output") if $wire =~ /\$</;
    for my $shape (shapes($wire)) {
        fail("undeclared sequence " . printable($shape)) unless $declared{$shape};
    }
    for my $byte (bare_controls($wire)) {
        fail("control byte " . printable($byte)) unless $controls{$byte};
    }
    if ($locale eq 'c') {
        fail("a byte above 7Fh outside UTF-8") if $wire =~ /[\x80-\xff]/;
    } else {
        my $rest = $wire;  # decode leaves here what it could not read
        my $text = decode('UTF-8', $rest, Encode::FB_QUIET);
        fail("invalid UTF-8 in the output") if length $rest;
        fail("a C1 control in the output") if $text =~ /[\x{80}-\x{9f}]/;
    }
    my @sgr = map { split /;/ } $wire =~ /\e\[([0-9;]*)m/g;
    my @colour_codes = grep { $_ >= 30 && $_ <= 49 || $_ >= 90 && $_ <= 107 } @sgr;
    fail("colours sent to a terminal without colours") if $colours eq '0' && @colour_codes;
    fail("bright colour codes on eight colours")
        if $colours ne '16' && grep { $_ >= 90 } @colour_codes;
    fail("256-colour codes") if grep { $_ == 38 || $_ == 48 } @colour_codes;
}

my $command = shift @ARGV // '';
if ($command eq 'pen' && @ARGV == 3) {
    print pen_text(cell_at(read_screen($ARGV[0]), $ARGV[1], $ARGV[2])), "\n";
} elsif ($command eq 'same' && @ARGV == 3) {
    same(@ARGV);
} elsif ($command eq 'wire' && @ARGV == 3) {
    wire(@ARGV);
} else {
    die "usage: terminal_checks.pl pen|same|wire ...\n";
}
