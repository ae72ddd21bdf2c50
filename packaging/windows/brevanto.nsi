; The Windows installer: the editor, brev, the Qt DLLs and plugins they load,
; the fonts the windows are laid out for and the licences of what it ships; a
; Start-menu entry, the .brev file type, optionally brev's folder on the user's
; PATH, and an uninstaller that takes out exactly that. Made by
; scripts/package-windows:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> \
;            -DFILES=<install-files.nsh> -DUNFILES=<uninstall-files.nsh> \
;            -DLICENCES=<licences.txt> -DICON=<brevanto.ico>
; 64-bit, as the programs are: Debian's Wine runs 64-bit Windows programs only.
; For all users (in Program Files, the file type for the machine; needs an
; administrator) or for the current user alone (in %LOCALAPPDATA%\Programs, the
; file type for that user), chosen on a page or with /AllUsers or /CurrentUser.
; /S installs silently; /S /ADDTOPATH also adds the program folder to the PATH.
Target amd64-unicode
SetCompressor /SOLID lzma
Unicode true

!ifndef VERSION | STAGE | OUTFILE | FILES | UNFILES | LICENCES | ICON
  !error "VERSION, STAGE, OUTFILE, FILES, UNFILES, LICENCES and ICON must be defined"
!endif

!define PRODUCT "Brevanto"
!define PRODUCT_KEY "Software\${PRODUCT}"
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${PRODUCT_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallDir"
!include "MultiUser.nsh"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "WinMessages.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PROGID "Brevanto.Effect"
!define CLASSES "Software\Classes"
!define USER_ENVIRONMENT "Environment"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "CompanyName" "Brevanto developers"
VIAddVersionKey "LegalCopyright" "Brevanto developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; The licences are shown to be read, not agreed to: Next goes on.
!define MUI_LICENSEPAGE_TEXT_TOP "The licences of what Brevanto ships (also in the licenses folder it installs):"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Brevanto uses Qt under the GNU LGPL version 3: its DLLs may be replaced with your own build of Qt 6.4."
!insertmacro MUI_PAGE_LICENSE "${LICENCES}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Brevanto"
!define MUI_FINISHPAGE_RUN_FUNCTION RunBrevanto
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Started in the user's profile, as the Start-menu entry starts it.
Function RunBrevanto
  SetOutPath "$PROFILE"
  Exec '"$INSTDIR\brevanto.exe"'
FunctionEnd

Section "Brevanto (required)" SecProgram
  SectionIn RO
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; Programs started from the Start menu begin in the user's profile, never in
  ; the program folder, where a user may not write.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\brevanto.exe" "" \
    "$INSTDIR\brevanto.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"

  ; Effect files open in the editor, for every user of the machine or for the
  ; user installing, as the install is.
  WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "Brevanto effect"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\brevanto.exe",0'
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\brevanto.exe" "%1"'
  WriteRegStr SHCTX "${CLASSES}\.brev" "" "${PROGID}"
  WriteRegStr SHCTX "${CLASSES}\.brev\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr SHCTX "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Brevanto developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brevanto.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "Add brev to my PATH" SecPath
  ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
  ; NSIS strings hold ${NSIS_MAX_STRLEN} characters: a longer PATH would come
  ; back cut, so it is left as it is rather than written back shortened.
  StrLen $1 $0
  StrLen $2 $INSTDIR
  IntOp $1 $1 + $2
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    DetailPrint "Your PATH is too long to be changed here; add $INSTDIR to it yourself."
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
    WriteRegDWORD SHCTX "${PRODUCT_KEY}" "CreatedPath" 1
  ${Else}
    StrCpy $3 $0
    ${WordAdd} "$0" ";" "+$INSTDIR" $0
    ; Already there (the user's own entry): nothing to add, nothing to take out.
    ${If} $0 == $3
      Return
    ${EndIf}
  ${EndIf}
  WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$0"
  WriteRegStr SHCTX "${PRODUCT_KEY}" "AddedToPath" "$INSTDIR"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

LangString DESC_SecProgram ${LANG_ENGLISH} "The editor, brev, the Qt libraries they use, their fonts and the .brev file type."
LangString DESC_SecPath ${LANG_ENGLISH} "Lets a command prompt run brev by its name."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_SecPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  ; Only what the installer put there: a user's effect files stay.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The per-user programs folder, if the install made it and nothing else is in it.
  ${If} $MultiUser.InstallMode == "CurrentUser"
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The file type, where it is still ours.
  DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
  DeleteRegValue SHCTX "${CLASSES}\.brev\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\.brev\OpenWithProgids"
  ReadRegStr $0 SHCTX "${CLASSES}\.brev" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "${CLASSES}\.brev" ""
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "${CLASSES}\.brev"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The PATH entry, when the installer made it.
  ReadRegStr $1 SHCTX "${PRODUCT_KEY}" "AddedToPath"
  ${If} $1 != ""
    ReadRegStr $0 HKCU "${USER_ENVIRONMENT}" "Path"
    StrLen $2 $0
    ${If} $2 < ${NSIS_MAX_STRLEN}
      ${un.WordAdd} "$0" ";" "-$1" $0
      ReadRegDWORD $2 SHCTX "${PRODUCT_KEY}" "CreatedPath"
      ${If} $0 == ""
      ${AndIf} $2 == 1
        DeleteRegValue HKCU "${USER_ENVIRONMENT}" "Path"
      ${Else}
        WriteRegExpandStr HKCU "${USER_ENVIRONMENT}" "Path" "$0"
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${EndIf}
  ${EndIf}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${PRODUCT_KEY}"
SectionEnd
