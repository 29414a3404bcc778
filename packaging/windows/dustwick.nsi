; The Windows installer: a per-user install into %LOCALAPPDATA%\Programs\Dustwick with a
; Start-menu entry and an uninstall entry under HKCU, so it needs no administrator rights.
;
; Defined by the build (packaging/windows/CMakeLists.txt):
;   VERSION       the program's version, X.Y.Z
;   WEB_EXE       dustwick-web.exe, always
;   DESKTOP_EXE   dustwick.exe, the window program, when the build made it
;   CLI_EXE       dustwick-cli.exe, the command line, when the build made it
;   WEBVIEW2_LOADER, WEBVIEW2_LICENSE
;                 WebView2Loader.dll, which dustwick.exe loads from its own folder to show its
;                 window on WebView2, and the licence it comes under; when the build has them
;   ICON          the program's .ico, when the build made it
;   OUTFILE       where the installer is written
;
; Command line:
;   (none)        the usual pages: folder, progress, finish
;   /S            silent: no window at all
;   /P            passive: only the progress page, which closes by itself; nothing is asked
;   /UPDATE       an update of a copy that was running: wait for it to let go of its files, install
;                 over it, and start the new version afterwards (with /P or /S; the updater sends
;                 "/P /UPDATE")
;   /D=FOLDER     the install folder (last on the line, as usual for NSIS)
; The uninstaller takes /S for a silent removal (the uninstall entry's QuietUninstallString).

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Dustwick"
!define PUBLISHER "Hollowmere"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dustwick"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!ifdef DESKTOP_EXE
    !define MAIN_EXE "dustwick.exe"
!else
    !define MAIN_EXE "dustwick-web.exe"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Dustwick"
; An installed copy is updated where it is, wherever the user put it.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Var Passive
Var Update

!define MUI_ABORTWARNING
!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef DESKTOP_EXE
    !define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_EXE}"
    !define MUI_FINISHPAGE_RUN_TEXT "Start Dustwick"
!endif
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenPassive
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
    StrCpy $Passive 0
    StrCpy $Update 0
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/P" $R1
    ${IfNot} ${Errors}
        StrCpy $Passive 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/UPDATE" $R1
    ${IfNot} ${Errors}
        StrCpy $Update 1
    ${EndIf}
    ${If} $Passive == 1
        SetAutoClose true
    ${EndIf}
FunctionEnd

Function SkipWhenPassive
    ${If} $Passive == 1
        Abort
    ${EndIf}
FunctionEnd

; The program that started an update ends right after starting us; until it has, Windows keeps its
; files open. Wait up to 30 seconds for FILE to be writable (or absent).
!macro WaitUntilFree FILE
    Push $0
    Push $1
    StrCpy $1 0
    ${DoWhile} ${FileExists} "${FILE}"
        ClearErrors
        FileOpen $0 "${FILE}" a
        ${IfNot} ${Errors}
            FileClose $0
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
        ${If} $1 > 60
            ${Break}
        ${EndIf}
        Sleep 500
    ${Loop}
    Pop $1
    Pop $0
!macroend

Section "Dustwick" SectionProgram
    SectionIn RO
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ${If} $Update == 1
        DetailPrint "Waiting for the running Dustwick to close"
        !insertmacro WaitUntilFree "$INSTDIR\dustwick-web.exe"
        !ifdef DESKTOP_EXE
            !insertmacro WaitUntilFree "$INSTDIR\dustwick.exe"
        !endif
    ${EndIf}

    File "/oname=dustwick-web.exe" "${WEB_EXE}"
    !ifdef DESKTOP_EXE
        File "/oname=dustwick.exe" "${DESKTOP_EXE}"
    !endif
    !ifdef CLI_EXE
        File "/oname=dustwick-cli.exe" "${CLI_EXE}"
    !endif
    !ifdef WEBVIEW2_LOADER
        File "/oname=WebView2Loader.dll" "${WEBVIEW2_LOADER}"
        File "/oname=WebView2Loader-LICENSE.txt" "${WEBVIEW2_LICENSE}"
    !endif
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Dustwick.lnk" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; An update brings the new version up where the old one was running.
Function .onInstSuccess
    !ifdef DESKTOP_EXE
        ${If} $Update == 1
            Exec '"$INSTDIR\${MAIN_EXE}"'
        ${EndIf}
    !endif
FunctionEnd

; Removes what the installer put down, the login entry that would start a removed program, and
; the program's machine-local folder, which holds only what the page's browser keeps (WebView2's
; data, Edge's profile). The user's settings stay in the roaming data folder: preparing removal
; in the program deletes them when the user asks.
Section "Uninstall"
    SetShellVarContext current
    Delete /REBOOTOK "$INSTDIR\dustwick.exe"
    Delete /REBOOTOK "$INSTDIR\dustwick-web.exe"
    Delete /REBOOTOK "$INSTDIR\dustwick-cli.exe"
    Delete /REBOOTOK "$INSTDIR\WebView2Loader.dll"
    Delete "$INSTDIR\WebView2Loader-LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Only an empty folder: a user may have chosen a folder that holds other things.
    RMDir /REBOOTOK "$INSTDIR"
    Delete "$SMPROGRAMS\Dustwick.lnk"
    RMDir /r /REBOOTOK "$LOCALAPPDATA\Dustwick"

    ReadRegStr $0 HKCU "${RUN_KEY}" "Dustwick"
    ${If} $0 != ""
        DeleteRegValue HKCU "${RUN_KEY}" "Dustwick"
        DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "Dustwick"
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
