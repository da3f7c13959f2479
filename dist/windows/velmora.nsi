; Velmora's Windows installer (NSIS 3, 64-bit). makensis gets from the build:
;   VERSION  the program's version         OUTFILE  the installer to write
;   CLI      velmora.exe                   DOOR     velmora-door.exe, only when the door is built
;   DOCS     the folder with the texts that go beside the programs
; Silent use: "velmora-setup-VERSION.exe /S [/D=FOLDER]" and "uninstall.exe /S".
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Velmora"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${CLI}"
!ifdef DOOR
  File "${DOOR}"
!endif
  File "/oname=copyright.txt" "${DOCS}/copyright"
  WriteUninstaller "$INSTDIR\uninstall.exe"
!ifdef DOOR
  ; The door is what a user starts; the command line alone gets no entry.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velmora-door.exe"
  ; Explorer's Send To menu: Explorer starts the door with the chosen files as its
  ; arguments, and the door hands them to the one already running. Send To exists per user only.
  SetShellVarContext current
  CreateShortcut "$SENDTO\${PRODUCT}.lnk" "$INSTDIR\velmora-door.exe"
  SetShellVarContext all
!endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Velmora developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there, nothing else: the accounts and settings in the
; configuration folder belong to the user and stay.
Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  SetShellVarContext current
  Delete "$SENDTO\${PRODUCT}.lnk"
  SetShellVarContext all
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\velmora-door.exe"
  Delete "$INSTDIR\copyright.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
