#!/bin/sh
# Replaces the Studio's installation with the prepared new version once the Studio has
# exited (until then its files are in use), carries the user's own files from the old
# installation over into the new one, leaves a notice for the next start when something went
# wrong, optionally starts the Studio again, and cleans up.
#
# Parameters: -ProcessId <pid> -Root <installation> -New <prepared package folder>
#             -Backup <backup folder to create> -Staging <staging folder> -Relaunch <0|1>

ProcessId=0
Root=
New=
Backup=
Staging=
Relaunch=0
while [ $# -ge 2 ]; do
    case $1 in
        -ProcessId) ProcessId=$2 ;;
        -Root) Root=$2 ;;
        -New) New=$2 ;;
        -Backup) Backup=$2 ;;
        -Staging) Staging=$2 ;;
        -Relaunch) Relaunch=$2 ;;
    esac
    shift 2
done
case $ProcessId in '' | *[!0-9]*) ProcessId=0 ;; esac
case $Relaunch in '' | *[!0-9]*) Relaunch=0 ;; esac
for required in "$Root" "$New" "$Backup" "$Staging"; do
    case $required in '' | /) exit 2 ;; esac
done

NL='
'
LastError=
Errors=
Files=
Folders=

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

# Moves $1 to the path $2, never into an existing folder of that name.
move() {
    if [ -e "$2" ] || [ -L "$2" ]; then
        echo "$2: already exists"
        return 1
    fi
    mv -- "$1" "$2"
}

record() {
    Errors=$Errors$1$NL
}

# Manifest paths compare without regard to case, with / as separator, without leading and
# trailing separators.
normalise_manifest() {
    tr -d '\r' <"$1" | tr '\\' '/' | tr '[:upper:]' '[:lower:]' |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e 's#^/*##' -e 's#/*$##'
}

lower() {
    printf '%s' "$1" | tr '[:upper:]' '[:lower:]'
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

# True when the lower-case relative path, or a folder above it, is in the file set: a listed
# folder is the package's whole.
is_package_item() {
    probe=$1
    while :; do
        case $NL$Files in *"$NL$probe$NL"*) return 0 ;; esac
        case $probe in */*) probe=${probe%/*} ;; *) return 1 ;; esac
    done
}

is_package_folder() {
    case $NL$Folders in *"$NL$1$NL"*) return 0 ;; esac
    return 1
}

# Carries the user's items of the backup folder $1 (relative path $2, empty at the top) over
# into the new installation's folder $3.
carry_over() {
    if ! listing=$(ls -A -- "$1" 2>&1 >/dev/null); then
        record "${2:-.}: $listing"
        return
    fi
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        name=${entry##*/}
        rel=${2:+$2/}$name
        dest=$3/$name
        key=$(lower "$rel")
        if [ -d "$entry" ] && [ ! -L "$entry" ]; then
            if { [ -e "$dest" ] || [ -L "$dest" ]; } && { [ ! -d "$dest" ] || [ -L "$dest" ]; }; then
                record "$rel: conflicts with file in new version"
            elif is_package_item "$key"; then
                :
            elif ! is_package_folder "$key" && [ ! -e "$dest" ] && [ ! -L "$dest" ]; then
                mkdir -p -- "$3" 2>/dev/null
                retry move "$entry" "$dest" || record "$rel: $LastError"
            else
                carry_over "$entry" "$rel" "$dest"
            fi
        else
            if is_package_item "$key"; then
                :
            elif [ -e "$dest" ] || [ -L "$dest" ]; then
                record "$rel: already exists in new version"
            else
                mkdir -p -- "$3" 2>/dev/null
                retry move "$entry" "$dest" || record "$rel: $LastError"
            fi
        fi
    done
}

# 1. Wait for the Studio to end, at most 120 s; a process already gone is fine.
if [ "$ProcessId" -gt 0 ]; then
    waited=0
    while kill -0 "$ProcessId" 2>/dev/null && [ "$waited" -lt 240 ]; do
        sleep 0.5
        waited=$((waited + 1))
    done
fi

# 2. The swap: the old installation aside, the new one in its place, or everything back.
Swapped=0
if retry move "$Root" "$Backup"; then
    if retry move "$New" "$Root"; then
        Swapped=1
    else
        retry move "$Backup" "$Root"
    fi
fi

# 3. The user's own files: whatever the package sets do not name.
if [ "$Swapped" = 1 ]; then
    if read_manifest "$Backup/package-files.txt"; then
        Files=${Files}package-files.txt$NL
    else
        # An installation from before that manifest: its Runtime list, the new package's list
        # and the core names.
        read_manifest "$Backup/runtime-files.txt"
        read_manifest "$Root/package-files.txt"
        Files=${Files}vantelostudio$NL"runtime-files.txt"$NL"license.txt"$NL"package-files.txt"$NL
    fi
    carry_over "$Backup" "" "$Root"
fi

# 4. Restore errors: the backup is kept beside the installation where the user finds it.
if [ "$Swapped" = 1 ] && [ -n "$Errors" ]; then
    stamp=$(date +%Y%m%d-%H%M%S)
    kept=${Root%/*}/Vantelo-Studio-backup-$stamp
    counter=1
    while [ -e "$kept" ] || [ -L "$kept" ]; do
        kept=${Root%/*}/Vantelo-Studio-backup-$stamp-$counter
        counter=$((counter + 1))
    done
    if retry move "$Backup" "$kept"; then
        Backup=$kept
    fi
    {
        printf '%s\n' "Some user files could not be restored automatically. Backup kept at: $Backup"
        printf '%s' "$Errors"
    } >"$Staging/restore-notice.txt"
fi

# 5. A swap that did not happen says why.
if [ "$Swapped" != 1 ]; then
    printf '%s\n' "${LastError:-could not move the new version into place}" >"$Staging/update-failed.txt"
fi

# 6. The Studio again, from the installation (the old one after a failed swap).
if [ "$Relaunch" -ne 0 ]; then
    (cd -- "$Root" && exec ./VanteloStudio </dev/null >/dev/null 2>&1 &)
fi

# 7. A clean swap leaves nothing behind.
if [ "$Swapped" = 1 ] && [ -z "$Errors" ]; then
    retry rm -rf -- "$Backup"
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
