#!/bin/sh
# The binding compile tests' faults, all compiled in one run
# (tests/compile/binding_faults.cpp, each fault in a variant of its own in
# the namespace sample::<name>); each test then reads the compiler's report.
#   check_binding_faults.sh compile <report> <compiler command...>
#     runs the compile and writes what the compiler says to <report>.
#   check_binding_faults.sh check <report> <name> <message> [<row>]
#     passes when one of the report's errors has the check's message and,
#     in the same diagnostic (the error with the context of the template it
#     stops in, gcc's before it and clang's notes after it), the variant's
#     namespace and the row (a perl regex), and when no error says a handler
#     is named <control>_<event> (a fault that no variant has).
# Diagnostics are read without source lines (the compile turns them off):
# a line with ": error: " or ": note: ", and the context lines before.
set -u
mode=$1
report=$2
shift 2
if [ "$mode" = compile ]; then
    rm -f "$report"
    "$@" >"$report.part" 2>&1
    status=$?
    if [ "$status" -eq 0 ]; then
        echo "FAILED: the faults compiled: $*"
        exit 1
    fi
    mv "$report.part" "$report"
    exit 0
fi
name=$1
message=$2
row=${3:-}
if [ ! -f "$report" ]; then
    echo "FAILED: no compiler report $report (the test ui.bindingAtCompileTime.faults writes it)"
    exit 1
fi
# shellcheck disable=SC2016
NAME=$name MESSAGE=$message ROW=$row perl -ne '
    BEGIN { $name = $ENV{NAME}; $message = $ENV{MESSAGE}; $row = $ENV{ROW}; }
    push @lines, $_;
    END {
        my ($found, $stray) = (0, 0);
        for my $i (0 .. $#lines) {
            next unless $lines[$i] =~ /: error: /;
            $stray = 1 if $lines[$i] =~ /a handler is named <control>_<event>/;
            next unless index($lines[$i], $message) >= 0;
            my $first = $i;
            $first-- while $first > 0 && $lines[$first - 1] !~ /: (error|note): /;
            my $last = $i;
            $last++ while $last < $#lines && $lines[$last + 1] =~ /: note: /;
            my $diagnostic = join("", @lines[$first .. $last]);
            $found = 1 if index($diagnostic, "sample::${name}::") >= 0 && $diagnostic =~ /$row/;
        }
        print "FAILED: a handler'\''s name was not taken apart as <control>_<event>\n" if $stray;
        print "FAILED: no error \"$message\" on the row /$row/ of sample::${name}\n" unless $found;
        exit($found && !$stray ? 0 : 1);
    }
' "$report" || {
    cat "$report"
    exit 1
}
echo "sample::$name stops the compiler: $message"
