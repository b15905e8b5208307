#!/usr/bin/env python3
"""The co_await shapes g++ 12.2 compiles wrongly, in the C++ files named (or every
tracked one). Each is cured by naming the awaited value, or the lambda, in a local
before the statement that awaits it.
  condition  a co_await inside the condition of if/while/switch: when the task
             suspends, the coroutine may resume through a null handle
  ternary    a conditional operator inside the awaited operand: its temporaries
             (a task, a string) are destroyed twice
  lambda     a lambda with a by-copy capture inside the awaited operand: the
             captures are destroyed twice
A braced temporary of an aggregate with members that own something
(`co_await f(Opzioni{nome})`, `co_await Attesa{ptr}`) is destroyed twice too; a
grep cannot tell an aggregate from a class, so that one is left to review."""
import pathlib
import re
import subprocess
import sys


def blank(text):
    """Comments and literals as spaces, so that brackets and words inside them do not count."""
    def spaces(m):
        return re.sub(r'[^\n]', ' ', m.group(0))
    pattern = r'/\*.*?\*/|//[^\n]*|R"\((?:.|\n)*?\)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\''
    return re.sub(pattern, spaces, text, flags=re.S)


def closing(text, i):
    depth = 0
    for k in range(i, len(text)):
        if text[k] in '([{':
            depth += 1
        elif text[k] in ')]}':
            depth -= 1
            if depth == 0:
                return k
    return len(text)


def operand(text, i):
    """The awaited expression after `co_await` at i: up to a binary operator (spaced, as
    clang-format writes them), a separator or a closing bracket at its own depth."""
    n = len(text)
    j = i
    while j < n and text[j].isspace():
        j += 1
    start, depth = j, 0
    while j < n:
        c = text[j]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and c in ';,':
            break
        elif depth == 0 and c.isspace():
            k = j
            while k < n and text[k].isspace():
                k += 1
            if k < n and text[k] in '?:+-*/=<>!|&%^' and not text.startswith(('->', '::'), k):
                break
        j += 1
    return text[start:j]


LAMBDA = re.compile(r'\[([^\[\]]*)\]\s*(?:\([^()]*\))?\s*(?:mutable\s*)?(?:noexcept\s*)?(?:->|\{)')


def findings(text):
    line = lambda i: text.count('\n', 0, i) + 1
    for m in re.finditer(r'\b(if|while|switch)\s*\(', text):
        condition = text[m.end():closing(text, m.end() - 1)]
        # `if (const auto x = co_await f())` declares: that one compiles right.
        declared = re.match(r'\s*(const\s+)?[\w:<>,\s]+?[\s*&]\w+\s*=\s*co_await\b', condition)
        if re.search(r'\bco_await\b', condition) and not declared:
            yield line(m.start()), 'condition', m.group(1) + ' (' + condition + ')'
    for m in re.finditer(r'\bco_await\b', text):
        awaited = operand(text, m.end())
        if re.search(r'\s\?\s', awaited):
            yield line(m.start()), 'ternary', 'co_await ' + awaited
        for lam in LAMBDA.finditer(awaited):
            captures = [c.strip() for c in lam.group(1).split(',') if c.strip()]
            if any(not c.startswith('&') and c != 'this' for c in captures):
                yield line(m.start()), 'lambda', 'co_await ' + awaited


def main():
    files = sys.argv[1:] or subprocess.run(['git', 'ls-files', '*.cpp', '*.h'], capture_output=True, text=True,
                                           check=True).stdout.split()
    found = 0
    for name in files:
        text = blank(pathlib.Path(name).read_text(encoding='utf-8'))
        if 'co_await' not in text:
            continue
        for number, shape, code in findings(text):
            found += 1
            print(f'{name}:{number}: {shape}: {" ".join(code.split())[:120]}')
    if found:
        print('name the awaited value (or the lambda) in a local before the statement that awaits it')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
