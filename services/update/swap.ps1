# Replaces the Studio's installation with the prepared new version once the Studio has
# exited (until then its files are locked), carries the user's own files from the old
# installation over into the new one, leaves a notice for the next start when something went
# wrong, optionally starts the Studio again, and cleans up.
param(
    [int]$ProcessId = 0,
    [string]$Root,
    [string]$New,
    [string]$Backup,
    [string]$Staging,
    [int]$Relaunch = 0
)

$ErrorActionPreference = 'Stop'
$script:LastError = ''
$script:Errors = New-Object System.Collections.Generic.List[string]

# Every move and delete is tried up to 30 times, 500 ms apart: a virus scanner can still hold
# a file for a moment after the process has ended.
function Invoke-Retried([scriptblock]$Action) {
    for ($attempt = 0; $attempt -lt 30; $attempt++) {
        try {
            & $Action
            return $true
        } catch {
            $script:LastError = $_.Exception.Message
            Start-Sleep -Milliseconds 500
        }
    }
    return $false
}

function Move-Item-Retried([string]$From, [string]$To) {
    return Invoke-Retried { Move-Item -LiteralPath $From -Destination $To }
}

# Reads a manifest into the file and folder sets: paths with \ as separator, no leading \,
# compared without regard to case. False when there is no such manifest.
function Read-Manifest([string]$Path, $Files, $Folders) {
    if (-not (Test-Path -LiteralPath $Path -PathType Leaf)) {
        return $false
    }
    foreach ($line in [System.IO.File]::ReadAllLines($Path, [System.Text.Encoding]::UTF8)) {
        $entry = $line.Trim().Replace('/', '\').TrimStart('\').TrimEnd('\')
        if ($entry.Length -eq 0) {
            continue
        }
        [void]$Files.Add($entry)
        $parent = $entry
        while ($parent.Contains('\')) {
            $parent = $parent.Substring(0, $parent.LastIndexOf('\'))
            [void]$Folders.Add($parent)
        }
    }
    return $true
}

# True when a folder above the relative path is in the file set: a folder the package lists
# whole.
function Test-InListedFolder([string]$Relative, $Files) {
    $probe = $Relative
    while ($true) {
        $cut = $probe.LastIndexOf('\')
        if ($cut -lt 0) {
            return $false
        }
        $probe = $probe.Substring(0, $cut)
        if ($Files.Contains($probe)) {
            return $true
        }
    }
}

# Carries the user's items of a backup folder over into the new installation's folder. Inside
# a folder the package lists whole, what the new version ships again is the package's;
# anything else there is the user's and moves over too.
function Copy-UserItems([string]$Source, [string]$Relative, [string]$Destination, $Files, $Folders) {
    try {
        $entries = Get-ChildItem -LiteralPath $Source -Force
    } catch {
        $script:Errors.Add(("{0}: {1}" -f $Relative, $_.Exception.Message))
        return
    }
    foreach ($item in $entries) {
        if ($Relative.Length -gt 0) {
            $rel = $Relative + '\' + $item.Name
        } else {
            $rel = $item.Name
        }
        $dest = Join-Path $Destination $item.Name
        if ($item.PSIsContainer) {
            if ((Test-Path -LiteralPath $dest) -and -not (Test-Path -LiteralPath $dest -PathType Container)) {
                $script:Errors.Add($rel + ': conflicts with file in new version')
            } elseif ($Files.Contains($rel) -or (Test-InListedFolder $rel $Files) -or $Folders.Contains($rel) -or (Test-Path -LiteralPath $dest)) {
                Copy-UserItems $item.FullName $rel $dest $Files $Folders
            } else {
                if (-not (Test-Path -LiteralPath $Destination)) {
                    New-Item -ItemType Directory -Path $Destination -Force | Out-Null
                }
                $from = $item.FullName
                if (-not (Move-Item-Retried $from $dest)) {
                    $script:Errors.Add(("{0}: {1}" -f $rel, $script:LastError))
                }
            }
        } else {
            if ($Files.Contains($rel)) {
            } elseif (Test-Path -LiteralPath $dest) {
                if (-not (Test-InListedFolder $rel $Files)) {
                    $script:Errors.Add($rel + ': already exists in new version')
                }
            } else {
                if (-not (Test-Path -LiteralPath $Destination)) {
                    New-Item -ItemType Directory -Path $Destination -Force | Out-Null
                }
                $from = $item.FullName
                if (-not (Move-Item-Retried $from $dest)) {
                    $script:Errors.Add(("{0}: {1}" -f $rel, $script:LastError))
                }
            }
        }
    }
}

# 1. Wait for the Studio to end, at most 120 s; a process already gone is fine.
if ($ProcessId -gt 0) {
    try {
        Wait-Process -Id $ProcessId -Timeout 120 -ErrorAction SilentlyContinue
    } catch {
    }
}

# 2. The swap: the old installation aside, the new one in its place, or everything back.
$swapped = $false
if (Move-Item-Retried $Root $Backup) {
    if (Move-Item-Retried $New $Root) {
        $swapped = $true
    } else {
        [void](Move-Item-Retried $Backup $Root)
    }
}

# 3. The user's own files: whatever the package sets do not name.
if ($swapped) {
    $files = New-Object 'System.Collections.Generic.HashSet[string]' ([System.StringComparer]::OrdinalIgnoreCase)
    $folders = New-Object 'System.Collections.Generic.HashSet[string]' ([System.StringComparer]::OrdinalIgnoreCase)
    if (Read-Manifest (Join-Path $Backup 'package-files.txt') $files $folders) {
        [void]$files.Add('package-files.txt')
    } else {
        # An installation from before that manifest: its Runtime list, the new package's list
        # and the core names.
        [void](Read-Manifest (Join-Path $Backup 'runtime-files.txt') $files $folders)
        [void](Read-Manifest (Join-Path $Root 'package-files.txt') $files $folders)
        foreach ($core in @('VanteloStudio.exe', 'runtime-files.txt', 'LICENSE.txt', 'package-files.txt')) {
            [void]$files.Add($core)
        }
    }
    Copy-UserItems $Backup '' $Root $files $folders
}

# 4. Restore errors: the backup is kept beside the installation where the user finds it.
if ($swapped -and $script:Errors.Count -gt 0) {
    $parent = Split-Path -Parent $Root
    $stamp = Get-Date -Format 'yyyyMMdd-HHmmss'
    $kept = Join-Path $parent ('Vantelo-Studio-backup-' + $stamp)
    $counter = 1
    while (Test-Path -LiteralPath $kept) {
        $kept = Join-Path $parent ('Vantelo-Studio-backup-' + $stamp + '-' + $counter)
        $counter++
    }
    if (Move-Item-Retried $Backup $kept) {
        $Backup = $kept
    }
    $lines = @('Some user files could not be restored automatically. Backup kept at: ' + $Backup) + $script:Errors
    Set-Content -LiteralPath (Join-Path $Staging 'restore-notice.txt') -Value $lines -Encoding UTF8
}

# 5. A swap that did not happen says why.
if (-not $swapped) {
    $reason = $script:LastError
    if ([string]::IsNullOrEmpty($reason)) {
        $reason = 'could not move the new version into place'
    }
    Set-Content -LiteralPath (Join-Path $Staging 'update-failed.txt') -Value $reason -Encoding UTF8
}

# 6. The Studio again, from the installation (the old one after a failed swap).
if ($Relaunch -ne 0) {
    try {
        Start-Process -FilePath (Join-Path $Root 'VanteloStudio.exe') -WorkingDirectory $Root
    } catch {
    }
}

# 7. A clean swap leaves nothing behind.
if ($swapped -and $script:Errors.Count -eq 0) {
    [void](Invoke-Retried { Remove-Item -LiteralPath $Backup -Recurse -Force })
    $kept = @(Get-ChildItem -LiteralPath $Staging -Force -ErrorAction SilentlyContinue | Where-Object {
        ($_.PSIsContainer -and ($_.Name -eq 'old' -or $_.Name -like 'old-*')) -or
        (-not $_.PSIsContainer -and ($_.Name -eq 'update-failed.txt' -or $_.Name -eq 'restore-notice.txt'))
    })
    if ($kept.Count -eq 0) {
        [void](Invoke-Retried { Remove-Item -LiteralPath $Staging -Recurse -Force })
    }
}
