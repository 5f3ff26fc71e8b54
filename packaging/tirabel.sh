#!/bin/sh
# tirabel [FOLDER]: makes FOLDER an event folder and starts the draw there.
#
# The program keeps everything of an event beside its executable: the participant list, the
# configuration, the results, the prize pictures and the lock that refuses a second copy in the
# same folder. The installed copy cannot keep anything in the system's folder, so every event
# folder gets a copy of the executable of its own, and that copy is the one that runs.
#
# FOLDER defaults to the current folder when it holds the participant list, and to ~/抽奖活动
# otherwise. The folder is created when missing. Its copy of the program is replaced when the
# installed one is newer (a new copy beside it, renamed over it: a copy still running keeps
# the file it runs from). The sample participant list and configuration are copied in only
# when missing, so whatever the operator changed there is kept.
#
# Every failure is told in the launcher's own Chinese line. The tools it runs speak the locale's
# language (English in C) and would put their line ahead of it, so their standard error goes to
# /dev/null; the program's own, after exec, reaches the terminal.
set -u

pool_name='抽奖号码库.txt'

say() {
    printf 'tirabel: %s\n' "$*" >&2
}

fail() {
    say "$@"
    exit 1
}

usage() {
    cat <<'EOF'
用法：tirabel [文件夹]
      tirabel --import 名单文件 [--no-header] [--force] [文件夹]
      tirabel --export 文件.xlsx|文件.csv [--force] [文件夹]
      tirabel --version

把“文件夹”当作一场抽奖活动的文件夹并在那里启动抽奖程序。文件夹不存在时会新建；
其中没有抽奖程序、抽奖号码库.txt 或 peizhi.a 时，放入程序和示例文件；已有的文件不会改动。
不写文件夹时：当前文件夹里有 抽奖号码库.txt 就用当前文件夹，否则用 ~/抽奖活动。

--import 把 Excel、WPS 的 .xlsx、.xls 或 .csv 名单（第一张可见的工作表，隐藏的行和列
除外）写成文件夹里的 抽奖号码库.txt：每行一人，各列按表格里显示的样子、用制表符分开；
表格上方只占一格的标题行和表头不算在名单里（第一行就是名单时加 --no-header）。已有的
抽奖号码库.txt 只有加 --force 才会被替换；文件夹里正在抽奖时不导入。只导入，不启动抽奖。

--export 把文件夹里的 抽奖结果.txt 导出成 Excel、WPS 能打开的表格（.xlsx，或 UTF-8 的
.csv）：每名中奖人一行，列出名单的各列、奖项、抽取顺序，放弃了奖项的在备注栏写“放弃”。
已有的文件只有加 --force 才会被替换。
EOF
}

# The installed program and the samples lie beside the launcher's own folder (../lib, ../share),
# wherever the package was unpacked.
self=$(readlink -f -- "$0" 2>/dev/null) || fail "找不到启动脚本自己的位置：$0"
prefix=$(dirname -- "$(dirname -- "$self")")
program=$prefix/lib/tirabel/tirabel
samples=$prefix/share/tirabel/sample

# Looked for before exec: a failed exec would be told by the shell, in English.
need_program() {
    if [ ! -f "$program" ] || [ ! -x "$program" ]; then
        fail "找不到抽奖程序 $program，请重新安装 tirabel"
    fi
}

sheet_command=
sheet_file=
no_header=
force=
case ${1-} in
--import | --export)
    sheet_command=${1#--}
    [ $# -ge 2 ] || {
        if [ "$sheet_command" = import ]; then
            say "--import 后面要写名单文件（.xlsx、.xls 或 .csv）"
        else
            say "--export 后面要写导出的文件（.xlsx 或 .csv）"
        fi
        usage >&2
        exit 2
    }
    sheet_file=$2
    shift 2
    while [ $# -ge 1 ]; do
        case $1 in
        --no-header) [ "$sheet_command" = import ] || break; no_header=--no-header ;;
        --force) force=--force ;;
        *) break ;;
        esac
        shift
    done
    ;;
esac
if [ "${1-}" = "--" ]; then
    shift
elif [ $# -ge 1 ]; then
    case $1 in
    -h | --help)
        usage
        exit 0
        ;;
    --version)
        need_program
        exec "$program" --version
        ;;
    -*)
        say "不认识的选项：$1（以 - 开头的文件夹请写成 ./$1）"
        usage >&2
        exit 2
        ;;
    esac
fi
if [ $# -gt 1 ]; then
    say "只能指定一个文件夹（有空格的路径请加引号）"
    usage >&2
    exit 2
fi

if [ $# -eq 1 ]; then
    folder=$1
    [ -n "$folder" ] || fail "文件夹名是空的"
elif [ -e "$pool_name" ]; then
    folder=.
else
    [ -n "${HOME-}" ] || fail "没有设置 HOME，请写明活动文件夹：tirabel 文件夹"
    folder=$HOME/抽奖活动
fi
# A relative name that begins with "-" must not read as an option to cp, mv or mkdir.
case $folder in
/*) ;;
*) folder=./$folder ;;
esac

need_program

if [ -n "$sheet_command" ]; then
    # The list alone (the importer makes a missing folder once the list is read): the next start
    # of the folder brings in the program and the settings. -B: no byte code is written into
    # the installed folder; -E -s: no PYTHON* variable and no module of the user's comes in.
    sheets=$prefix/lib/tirabel/sheets
    [ -x /usr/bin/python3 ] && [ -f "$sheets/__main__.py" ] ||
        fail "导入、导出表格需要 python3：sudo apt install python3 python3-openpyxl python3-xlrd"
    if [ -e "$folder" ] && [ ! -d "$folder" ]; then
        fail "“$folder”不是文件夹，什么也没有改动"
    fi
    if [ "$sheet_command" = import ]; then
        exec /usr/bin/python3 -B -E -s "$sheets" import "$sheet_file" "$folder/$pool_name" $no_header $force
    fi
    exec /usr/bin/python3 -B -E -s "$sheets" export "$sheet_file" "$folder" $force
fi

if [ -d "$folder" ]; then
    :
elif [ -e "$folder" ] || [ -L "$folder" ]; then
    fail "“$folder”不是文件夹，什么也没有改动"
else
    mkdir -p "$folder" 2>/dev/null || fail "无法创建文件夹“$folder”"
    say "新建了活动文件夹“$folder”"
fi

# place SOURCE NAME: copies SOURCE to a new file in the folder and renames it to NAME once it is
# complete, so NAME is never seen half-written; on failure nothing is left behind.
place() {
    tmp=$folder/.$2.new.$$
    if cp "$1" "$tmp" 2>/dev/null && touch -r "$1" "$tmp" 2>/dev/null &&
        mv -f "$tmp" "$folder/$2" 2>/dev/null; then
        return 0
    fi
    rm -f "$tmp" 2>/dev/null
    return 1
}

copy=$folder/tirabel
if [ -d "$copy" ]; then
    fail "“$copy”是一个文件夹，放不下抽奖程序，什么也没有改动"
fi
# The copy carries the installed program's time (touch -r above): a later package is newer
# (-nt: dash, bash and POSIX.1-2024 have it). A symbolic link is replaced too: the program takes
# the folder of the file it runs from, not the link's, as its run folder.
if [ ! -e "$copy" ] || [ -L "$copy" ] || [ "$program" -nt "$copy" ]; then
    place "$program" tirabel || fail "无法把抽奖程序放入“$folder”（文件夹只读或磁盘已满？）"
fi

# sample SOURCE NAME: the sample SOURCE becomes the folder's NAME, unless the folder has one.
sample() {
    if [ ! -e "$folder/$2" ] && [ ! -L "$folder/$2" ]; then
        place "$samples/$1" "$2" || fail "无法把示例文件 $2 放入“$folder”"
        say "放入了示例文件“$folder/$2”"
    fi
}
sample "$pool_name" "$pool_name"
# Kept as peizhi.ini in the package: package checkers take a name ending in .a for a library.
sample peizhi.ini peizhi.a

# A complete event folder had nothing written above, but the draw writes its results and its
# lock there: in a folder it may not write to, the operator would learn it only after the first
# winner. -w asks the kernel (access), which knows a read-only mount too, and binds root there.
if [ ! -w "$folder" ]; then
    fail "不能在文件夹“$folder”里写入（只读或没有权限），抽奖结果无法保存，没有启动抽奖"
fi
# An event folder copied from a FAT stick brings a copy without execute bits: there were none to
# copy. It gets them back here, where the disk keeps them.
if [ ! -x "$copy" ]; then
    chmod +x "$copy" 2>/dev/null
fi
# A disk mounted noexec, as desktops often mount sticks, or one without execute bits (FAT) takes
# the copy but cannot run it, and exec would fail in the shell's English. -x asks the kernel
# too, which knows both. The folder is left complete: copied where programs run, it is ready.
if [ ! -x "$copy" ]; then
    say "文件夹“$folder”所在的磁盘不允许运行程序（U 盘常常如此），没有启动抽奖"
    fail "请把这个文件夹整个复制到主文件夹里，再用 tirabel 启动复制出的文件夹（抽奖结果也写在那里）"
fi

# From its own folder, as if started there by hand: the optional title file cjini.txt is read
# from the current folder.
cd "$folder" 2>/dev/null || fail "无法进入文件夹“$folder”"
exec ./tirabel
