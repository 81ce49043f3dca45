#!/bin/sh
# The windows are wired at compile time: no file under the given folder
# (src/ui) finds or calls a handler by its name at run time. Refused:
# indexOfMethod, indexOfSlot, indexOfSignal, connectSlotsByName, QMetaMethod,
# QGenericArgument, Q_ARG, Q_RETURN_ARG, SIGNAL(, SLOT(, a meta-object's
# method(i), and invokeMethod with a method name (a text) instead of a function.
# Before it looks at the folder, the check proves on small files that it
# catches each of these.
# Usage: check_ui_binding.sh <folder>
set -u
folder=$1

# Prints each offending line as "file:line: text"; fails when there is one.
scan() {
    # shellcheck disable=SC2016
    perl -0777 -ne '
        my $text = $_;
        while ($text =~ /\b(indexOfMethod|indexOfSlot|indexOfSignal|connectSlotsByName|QMetaMethod|QGenericArgument|Q_ARG|Q_RETURN_ARG)\b|\b(SIGNAL|SLOT)\s*\(|(->|\.)\s*method\s*\(/g) {
            my $line = 1 + (substr($text, 0, $-[0]) =~ tr/\n//);
            print "$ARGV:$line: $&\n";
            $found = 1;
        }
        # invokeMethod(object, <second argument>, ...): a function (a lambda
        # or &Class::member) is bound at compile time, anything else names
        # the method by a text.
        while ($text =~ /\binvokeMethod\s*\(/g) {
            my $start = $-[0];
            my $pos = pos($text);
            my $depth = 0;
            while ($pos < length($text)) {
                my $c = substr($text, $pos, 1);
                last if $depth == 0 && $c eq ",";
                $depth++ if $c =~ /[(\[{]/;
                $depth-- if $c =~ /[)\]}]/;
                $pos++;
            }
            my $rest = substr($text, $pos + 1);
            next if $rest =~ /^\s*[\[&]/;
            my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
            print "$ARGV:$line: invokeMethod with a method name\n";
            $found = 1;
        }
        END { exit($found ? 1 : 0) }
    ' "$@"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for bad in 'int i = metaObject()->indexOfMethod("x()");' \
    'QMetaMethod m;' \
    'QGenericArgument a;' \
    'auto m = metaObject()->method(i); m.invoke(this);' \
    'auto m = Window1::staticMetaObject.method(3);' \
    'const QMetaObject* mo = metaObject(); mo->method(i);' \
    'int i = mo->indexOfSlot("go()");' \
    'QMetaObject::connectSlotsByName(this);' \
    'm.invoke(o, Q_ARG(int, 1));' \
    'connect(a, SIGNAL(clicked()), b, SLOT(go()));' \
    'connect(a, &A::clicked, b, SLOT (go()));' \
    'QMetaObject::invokeMethod(this, "LoadButton_Action");' \
    'QMetaObject::invokeMethod(f(a, b),
        name.constData(), Qt::QueuedConnection);'; do
    printf '%s\n' "$bad" >"$work/bad.cpp"
    if scan "$work/bad.cpp" >/dev/null; then
        echo "FAILED: the check misses: $bad"
        failures=$((failures + 1))
    fi
done
for good in 'QMetaObject::invokeMethod(this, [this] { go("x"); }, Qt::QueuedConnection);' \
    'QMetaObject::invokeMethod(window(), &Window1::go);' \
    'connect(button, &QAbstractButton::clicked, this, [] {}); // a SIGNALLED state'; do
    printf '%s\n' "$good" >"$work/good.cpp"
    if ! out=$(scan "$work/good.cpp"); then
        echo "FAILED: the check refuses: $good ($out)"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1

files=$(find "$folder" -name '*.h' -o -name '*.cpp')
if [ -z "$files" ]; then
    echo "FAILED: no sources under $folder"
    exit 1
fi
# shellcheck disable=SC2086
scan $files
