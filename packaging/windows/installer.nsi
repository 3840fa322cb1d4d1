; The Windows installer: the programs and the default content in a folder of their own under the
; user's programs (the show reads and setup writes its files there), Start menu entries that run
; them in that folder, and an uninstaller. Built by scripts/build-windows.sh with
;   makensis -DDIST=<folder> -DOUTFILE=<installer> -DFILELIST=<uninstall list> installer.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Picture Show"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PictureShow"

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "Software\PictureShow" "InstallDir"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The working folder of a shortcut is the output path when it is made.
  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\show.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME} Setup.lnk" "$INSTDIR\setup.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\PictureShow" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only the files the installer put there, and the configuration setup writes, are removed: the
; folder goes only when nothing else is left in it.
Section "Uninstall"
  !include "${FILELIST}"
  Delete "$INSTDIR\MIDAS.CFG"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\${NAME} Setup.lnk"
  Delete "$SMPROGRAMS\${NAME}\Uninstall.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\PictureShow"
SectionEnd
