#!/bin/sh
# Replaces the Studio's installation with the prepared new version once the Studio has
# exited (until then its files are in use), carries the user's own files from the old
# installation over into the new one, leaves a notice for the next start when something went
# wrong, optionally starts the Studio again, and cleans up.
#
# Parameters: -ProcessId <pid> -Root <installation> -New <prepared package folder>
#             -Backup <backup folder to create> -Staging <staging folder> -Relaunch <0|1>
#             -Resume <0|1>
#
# Before the first move the script writes a journal into the staging folder; a run that finds
# one (the next run of the script, or one that a starting Studio asks for with -Resume 1)
# finishes or rolls back the swap that the journal describes instead of starting another.

ProcessId=0
Root=
New=
Backup=
Staging=
Relaunch=0
Resume=0
while [ $# -ge 2 ]; do
    case $1 in
        -ProcessId) ProcessId=$2 ;;
        -Root) Root=$2 ;;
        -New) New=$2 ;;
        -Backup) Backup=$2 ;;
        -Staging) Staging=$2 ;;
        -Relaunch) Relaunch=$2 ;;
        -Resume) Resume=$2 ;;
    esac
    shift 2
done
case $ProcessId in '' | *[!0-9]*) ProcessId=0 ;; esac
case $Relaunch in '' | *[!0-9]*) Relaunch=0 ;; esac
case $Resume in 1) ;; *) Resume=0 ;; esac
# Without a staging folder there is nowhere to say anything; the Studio never starts the
# script so.
case $Staging in /?*) ;; *) exit 2 ;; esac

NL='
'
LastError=
Errors=
Files=
Folders=
Kept=
Journal=$Staging/swap-journal.txt

# Every move and delete is tried up to 30 times, 500 ms apart: a virus scanner or an indexer
# can still hold a file for a moment after the process has ended.
retry() {
    attempt=0
    while [ "$attempt" -lt 30 ]; do
        if output=$("$@" 2>&1); then
            return 0
        fi
        LastError=${output:-"$1 failed"}
        attempt=$((attempt + 1))
        sleep 0.5
    done
    return 1
}

exists() {
    [ -e "$1" ] || [ -L "$1" ]
}

# Moves $1 to the path $2, never into an existing folder of that name.
move() {
    if exists "$2"; then
        echo "$2: already exists"
        return 1
    fi
    mv -- "$1" "$2"
}

# Swaps the two folders in one step (renameat2 with RENAME_EXCHANGE), so that there is no
# moment without an installation. False where the system or the file system cannot.
exchange() {
    case $(uname -m 2>/dev/null) in
        x86_64 | amd64) number=316 ;;
        aarch64 | arm64) number=276 ;;
        *) return 1 ;;
    esac
    perl -e 'syscall($ARGV[0] + 0, -100, $ARGV[1], -100, $ARGV[2], 2) == 0 or die "$!\n"' \
        "$number" "$1" "$2" >/dev/null 2>&1
}

# The folder's identity: the new version is recognised wherever an earlier run left it.
inode_of() {
    ls -di -- "$1" 2>/dev/null | {
        read -r number rest
        printf '%s' "$number"
    }
}

record() {
    Errors=$Errors$1$NL
}

# A notice replaces whatever is at its path; a link there is removed, not written through.
write_notice() {
    rm -f -- "$1"
    cat >"$1"
}

# A swap that does not start says why, where the next start of the Studio looks.
refuse() {
    printf '%s\n' "$1" | write_notice "$Staging/update-failed.txt"
    exit 2
}

write_journal() {
    rm -f -- "$Journal"
    {
        printf 'vantelo-swap 1\n'
        printf 'pid %s\n' "$$"
        printf 'inode %s\n' "$NewInode"
        printf 'root %s\n' "$Root"
        printf 'new %s\n' "$New"
        printf 'backup %s\n' "$Backup"
        printf 'end\n'
    } >"$Journal"
}

# Reads a complete journal; false when there is none (or only the start of one, written by a
# run stopped before it moved anything).
read_journal() {
    [ -f "$Journal" ] && [ ! -L "$Journal" ] || return 1
    JVersion=
    JPid=
    JInode=
    JRoot=
    JNew=
    JBackup=
    JKept=
    JEnd=
    while IFS= read -r line; do
        case $line in
            'vantelo-swap 1') JVersion=1 ;;
            'pid '*) JPid=${line#pid } ;;
            'inode '*) JInode=${line#inode } ;;
            'root '*) JRoot=${line#root } ;;
            'new '*) JNew=${line#new } ;;
            'backup '*) JBackup=${line#backup } ;;
            'kept '*) JKept=${line#kept } ;;
            end) JEnd=1 ;;
        esac
    done <"$Journal"
    [ "$JVersion" = 1 ] && [ "$JEnd" = 1 ] && [ -n "$JInode" ] && [ -n "$JRoot" ] && [ -n "$JNew" ] &&
        [ -n "$JBackup" ]
}

# True while the run that the journal names still works on it.
journal_owner_runs() {
    case $JPid in '' | *[!0-9]*) return 1 ;; esac
    [ "$JPid" != "$$" ] && kill -0 "$JPid" 2>/dev/null || return 1
    # A process number can be taken again by another program.
    [ -r "/proc/$JPid/cmdline" ] || return 0
    tr '\0' '\n' <"/proc/$JPid/cmdline" | grep -qF -- "swap.sh"
}

# Manifest paths compare with / as separator, without leading and trailing separators, and
# with their letter case: the file system here tells Readme.TXT from README.txt.
normalise_manifest() {
    tr -d '\r' <"$1" | tr '\\' '/' |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e 's#^/*##' -e 's#/*$##'
}

# Adds the manifest's paths to the file set and their folders to the folder set; false when
# there is no such manifest.
read_manifest() {
    [ -f "$1" ] || return 1
    manifest=$(normalise_manifest "$1")
    while IFS= read -r path; do
        [ -n "$path" ] || continue
        Files=$Files$path$NL
        parent=$path
        while :; do
            case $parent in */*) parent=${parent%/*} ;; *) break ;; esac
            Folders=$Folders$parent$NL
        done
    done <<EOF
$manifest
EOF
    return 0
}

# Whether the name equals one name of the set, whose names are joined by line feeds: no
# listed name holds one, so a name that does is never in it.
in_set() {
    case $2 in *"$NL"*) return 1 ;; esac
    case $NL$1 in *"$NL$2$NL"*) return 0 ;; esac
    return 1
}

is_listed() {
    in_set "$Files" "$1"
}

# True when a folder above the relative path is in the file set: a folder the package lists
# whole.
is_in_listed_folder() {
    probe=$1
    while :; do
        case $probe in */*) probe=${probe%/*} ;; *) return 1 ;; esac
        is_listed "$probe" && return 0
    done
}

is_package_folder() {
    in_set "$Folders" "$1"
}

# Carries the user's items of the backup folder $1 (relative path $2, empty at the top) over
# into the new installation's folder $3. Inside a folder the package lists whole, what the new
# version ships again is the package's; anything else there is the user's and moves over too.
carry_over() {
    if ! listing=$(ls -A -- "$1" 2>&1 >/dev/null); then
        record "${2:-.}: $listing"
        return
    fi
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        exists "$entry" || continue
        name=${entry##*/}
        rel=${2:+$2/}$name
        dest=$3/$name
        if [ -d "$entry" ] && [ ! -L "$entry" ]; then
            if exists "$dest" && { [ ! -d "$dest" ] || [ -L "$dest" ]; }; then
                record "$rel: conflicts with file in new version"
            elif ! is_listed "$rel" && ! is_in_listed_folder "$rel" && ! is_package_folder "$rel" &&
                ! exists "$dest"; then
                mkdir -p -- "$3" 2>/dev/null
                retry move "$entry" "$dest" || record "$rel: $LastError"
            else
                carry_over "$entry" "$rel" "$dest"
            fi
        else
            if is_listed "$rel"; then
                :
            elif exists "$dest"; then
                is_in_listed_folder "$rel" || record "$rel: already exists in new version"
            else
                mkdir -p -- "$3" 2>/dev/null
                retry move "$entry" "$dest" || record "$rel: $LastError"
            fi
        fi
    done
}

# 0. A journal: an earlier run stopped before it was done, and this run finishes its work.
Resuming=0
if read_journal; then
    if journal_owner_runs; then
        exit 0
    fi
    Root=$JRoot
    New=$JNew
    Backup=$JBackup
    NewInode=$JInode
    Kept=$JKept
    Resuming=1
    # This run now owns the journal.
    printf 'pid %s\n' "$$" >>"$Journal"
else
    Interrupted=0
    if exists "$Journal"; then
        # Only the start of a journal: its run stopped before it moved anything.
        rm -f -- "$Journal"
        Interrupted=1
    fi
    if [ "$Resume" = 1 ]; then
        if [ "$Interrupted" = 1 ]; then
            printf '%s\n' "the update was interrupted before the new version was put in place" |
                write_notice "$Staging/update-failed.txt"
        fi
        exit 0
    fi
    for required in "$Root" "$New" "$Backup"; do
        case $required in
            /) refuse "the update was not started: a path names the root folder" ;;
            /*) ;;
            *) refuse "the update was not started: a path is empty or not absolute: '$required'" ;;
        esac
    done
    # The journal holds one path per line.
    case $Root$New$Backup$Staging in
        *"$NL"*) refuse "the update was not started: a path contains a line break" ;;
    esac

    # 1. Wait for the Studio to end, at most 120 s; a process already gone is fine.
    if [ "$ProcessId" -gt 0 ]; then
        waited=0
        while kill -0 "$ProcessId" 2>/dev/null && [ "$waited" -lt 240 ]; do
            sleep 0.5
            waited=$((waited + 1))
        done
    fi
    NewInode=$(inode_of "$New")
    if [ -n "$NewInode" ]; then
        write_journal
    fi
fi

# 2. The swap: the new version in the installation's place and the old one aside, or
#    everything back.
Swapped=0
RootInode=$(inode_of "$Root")
if [ -n "$NewInode" ] && [ "$RootInode" = "$NewInode" ]; then
    # An earlier run got the new version into place.
    Swapped=1
elif [ -n "$RootInode" ]; then
    if [ "$Resuming" = 1 ] && [ "$Resume" = 1 ]; then
        # Stopped before anything moved; the Studio that asks is the old one and stays.
        LastError="the update was interrupted before the new version was put in place"
    elif [ -z "$NewInode" ]; then
        LastError="$New: not found"
    elif exchange "$New" "$Root"; then
        Swapped=1
    elif retry move "$Root" "$Backup"; then
        if retry move "$New" "$Root"; then
            Swapped=1
        else
            retry move "$Backup" "$Root"
        fi
    fi
elif exists "$New"; then
    # No installation at all: an earlier run stopped between its two moves.
    if retry move "$New" "$Root"; then
        Swapped=1
    elif exists "$Backup"; then
        retry move "$Backup" "$Root"
    fi
elif exists "$Backup"; then
    retry move "$Backup" "$Root"
    LastError=${LastError:-"could not move the new version into place"}
fi

# The old installation where the carrying over expects it: after the one-step swap it lies
# where the new version was.
if [ "$Swapped" = 1 ] && ! exists "$Backup"; then
    if [ -n "$Kept" ] && [ -d "$Kept" ]; then
        Backup=$Kept
    elif exists "$New" && [ "$(inode_of "$New")" != "$NewInode" ]; then
        retry move "$New" "$Backup" || Backup=$New
    fi
fi

# 3. The user's own files: whatever the package sets do not name.
if [ "$Swapped" = 1 ] && [ -d "$Backup" ]; then
    if read_manifest "$Backup/package-files.txt"; then
        Files=${Files}package-files.txt$NL
    else
        # An installation from before that manifest: its Runtime list, the new package's list
        # and the core names.
        read_manifest "$Backup/runtime-files.txt"
        read_manifest "$Root/package-files.txt"
        Files=${Files}VanteloStudio$NL"runtime-files.txt"$NL"LICENSE.txt"$NL"package-files.txt"$NL
    fi
    carry_over "$Backup" "" "$Root"
fi

# 4. Restore errors: the backup is kept beside the installation where the user finds it.
if [ "$Swapped" = 1 ] && [ -n "$Errors" ]; then
    if [ "$Backup" != "$Kept" ]; then
        stamp=$(date +%Y%m%d-%H%M%S)
        kept=${Root%/*}/Vantelo-Studio-backup-$stamp
        counter=1
        while exists "$kept"; do
            kept=${Root%/*}/Vantelo-Studio-backup-$stamp-$counter
            counter=$((counter + 1))
        done
        printf 'kept %s\n' "$kept" >>"$Journal"
        if retry move "$Backup" "$kept"; then
            Backup=$kept
        fi
    fi
    {
        printf '%s\n' "Some user files could not be restored automatically. Backup kept at: $Backup"
        printf '%s' "$Errors"
    } | write_notice "$Staging/restore-notice.txt"
fi

# 5. A swap that did not happen says why.
if [ "$Swapped" != 1 ]; then
    printf '%s\n' "${LastError:-could not move the new version into place}" | write_notice "$Staging/update-failed.txt"
fi
if [ "$Swapped" != 1 ] || [ -n "$Errors" ]; then
    rm -f -- "$Journal"
fi

# 6. The Studio again, from the installation (the old one after a failed swap). A Studio that
#    asked for this run is already starting.
if [ "$Relaunch" -ne 0 ] && [ "$Resume" != 1 ]; then
    (cd -- "$Root" && exec ./VanteloStudio </dev/null >/dev/null 2>&1 &)
fi

# 7. A clean swap leaves nothing behind.
if [ "$Swapped" = 1 ] && [ -z "$Errors" ]; then
    retry rm -rf -- "$Backup"
    rm -f -- "$Journal"
    keep=0
    for item in "$Staging"/old "$Staging"/old-*; do
        [ -d "$item" ] && keep=1
    done
    for item in "$Staging/update-failed.txt" "$Staging/restore-notice.txt"; do
        [ -f "$item" ] && keep=1
    done
    if [ "$keep" = 0 ]; then
        retry rm -rf -- "$Staging"
    fi
fi
exit 0
