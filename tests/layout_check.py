#!/usr/bin/env python3
"""Checks that the source tree keeps its layout (docs/ARCHITECTURE.md).

- Every CMakeLists.txt names its sources: no file globbing.
- Every source file of a library or program folder, and every QML file and
  picture under qml/, is named in its folder's CMakeLists.txt.
- A file includes only what its target links: headers of our own folders whose
  libraries its target reaches in the link graph, and Qt, QCustomPlot, OpenSSL
  or zlib headers only when one of those libraries links that package. So no
  file includes a header of a layer above its own, and a pure algorithm that
  reaches for a GUI class fails here before it fails in review.

Usage: layout_check.py <source root> <Qt include root, e.g. /usr/include/x86_64-linux-gnu/qt5>
Prints one line per violation and exits 1 when there is any.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
QT_INCLUDE = sys.argv[2] if len(sys.argv) > 2 else '/usr/include/x86_64-linux-gnu/qt5'

# Folders whose CMakeLists.txt define the libraries and programs checked here.
CHECKED_DIRS = ['common', 'coordination', 'scan', 'device', 'analysis', 'results', 'update', 'plot', 'app',
                'tools/tinysa-sim', 'tools/orvik-coordinate', 'tools/orvik-sign', 'tools/writeloop', 'tools/uimap']
SOURCE_EXTENSIONS = ('.h', '.cpp')
QML_EXTENSIONS = ('.qml', '.js', '.png', '.svg', '.jpg')

problems = []


def strip_comments(text):
    return re.sub(r'#[^\n]*', '', text)


def cmake_calls(text, command):
    """Yields the argument lists of every call of `command` in a CMake text."""
    for match in re.finditer(r'\b' + command + r'\s*\(([^)]*)\)', strip_comments(text)):
        yield match.group(1).split()


def read(path):
    with open(path, encoding='utf-8') as handle:
        return handle.read()


# ---- no globbing -------------------------------------------------------------

cmake_files = []
for directory, subdirs, files in os.walk(ROOT):
    rel = os.path.relpath(directory, ROOT)
    if rel.startswith('build') or rel.startswith('.git') or '/build' in rel:
        subdirs[:] = []
        continue
    if 'CMakeLists.txt' in files:
        cmake_files.append(os.path.join(directory, 'CMakeLists.txt'))
for path in cmake_files:
    if re.search(r'\bfile\s*\(\s*GLOB', strip_comments(read(path))):
        problems.append(f'{os.path.relpath(path, ROOT)}: globs its sources; name them')

# ---- targets, their sources and their links ----------------------------------

targets = {}  # name -> {'dir': rel dir, 'sources': set, 'links': set}
for rel_dir in CHECKED_DIRS:
    text = read(os.path.join(ROOT, rel_dir, 'CMakeLists.txt'))
    for command in ('add_library', 'add_executable'):
        for args in cmake_calls(text, command):
            name, rest = args[0], args[1:]
            sources = {a for a in rest if a.endswith(SOURCE_EXTENSIONS)}
            targets[name] = {'dir': rel_dir, 'sources': sources, 'links': set()}
    for args in cmake_calls(text, 'target_link_libraries'):
        name = args[0]
        if name in targets:
            targets[name]['links'] |= {a for a in args[1:] if a not in ('PUBLIC', 'PRIVATE', 'INTERFACE')}


def reach(name, seen=None):
    seen = set() if seen is None else seen
    for link in targets.get(name, {}).get('links', ()):
        if link not in seen:
            seen.add(link)
            reach(link, seen)
    return seen


# Our folders by the library they hold, e.g. "device" -> "orvik_device".
library_of_dir = {}
for name, target in targets.items():
    if name.startswith('orvik_') or name == 'tinysa_sim_scene':
        library_of_dir.setdefault(target['dir'], name)

qt_modules = sorted(d for d in os.listdir(QT_INCLUDE) if d.startswith('Qt')) if os.path.isdir(QT_INCLUDE) else []


def package_of_system_header(header):
    """The link item that provides a system header, or None for the C/C++ library."""
    if header == 'qcustomplot.h':
        return 'QCustomPlot::QCustomPlot'
    if header.startswith('openssl/'):
        return 'OpenSSL::Crypto'
    if header == 'zlib.h':
        return 'ZLIB::ZLIB'
    first = header.split('/')[0]
    if re.match(r'^Q[A-Za-z0-9]+$', first):
        for module in qt_modules:
            if os.path.exists(os.path.join(QT_INCLUDE, module, first)):
                return 'Qt5::' + module[2:]
        return None
    return None


include_re = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
for name, target in sorted(targets.items()):
    reached = reach(name) | {name}
    allowed_dirs = {target['dir']} | {d for d, lib in library_of_dir.items() if lib in reached}
    for source in sorted(target['sources']):
        path = os.path.join(ROOT, target['dir'], source)
        if not os.path.exists(path):
            problems.append(f'{target["dir"]}/CMakeLists.txt: names {source}, which does not exist')
            continue
        for kind, header in include_re.findall(read(path)):
            where = f'{target["dir"]}/{source}'
            if kind == '"':
                if header.endswith('.moc'):
                    continue
                folder = os.path.dirname(header)
                if not folder:
                    problems.append(f'{where}: includes "{header}" without its folder')
                elif folder not in allowed_dirs:
                    problems.append(f'{where}: includes "{header}", but {name} does not link {folder}/')
            else:
                package = package_of_system_header(header)
                if package and package != 'Qt5::Core' and package not in reached:
                    problems.append(f'{where}: includes <{header}> of {package}, which {name} does not link')

# ---- every file named --------------------------------------------------------

for rel_dir in CHECKED_DIRS:
    named = set()
    for target in targets.values():
        if target['dir'] == rel_dir:
            named |= target['sources']
    for entry in sorted(os.listdir(os.path.join(ROOT, rel_dir))):
        if entry.endswith(SOURCE_EXTENSIONS) and entry not in named:
            problems.append(f'{rel_dir}/{entry}: not named in {rel_dir}/CMakeLists.txt')

qml_text = strip_comments(read(os.path.join(ROOT, 'qml', 'CMakeLists.txt')))
qml_named = set(re.split(r'[\s()]+', qml_text))
for sub in ('Orvik', 'Corlakit', 'res'):
    for directory, _, files in os.walk(os.path.join(ROOT, 'qml', sub)):
        for entry in files:
            if entry.endswith(QML_EXTENSIONS) or entry == 'qmldir':
                rel = os.path.relpath(os.path.join(directory, entry), os.path.join(ROOT, 'qml'))
                if rel not in qml_named:
                    problems.append(f'qml/{rel}: not named in qml/CMakeLists.txt')

for line in problems:
    print(line)
print(f'layout check: {len(targets)} targets, {len(problems)} problem(s)')
sys.exit(1 if problems else 0)
