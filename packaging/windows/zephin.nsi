; The 64-bit Windows installer: puts the whole ZEPHIN.vst3 bundle into the common VST3 folder,
; where Windows hosts look (%CommonProgramFiles%\VST3), and registers an uninstaller under
; "Apps & features" / "Add or remove programs". Both run silently with /S.
; The licence is shown on a page of its own (not with /S) and installed beside the uninstaller.
; makensis -DVERSION=x.y.z -DBUNDLE=path\to\ZEPHIN.vst3 -DLICENSE=path\to\LICENSE -DOUTFILE=setup.exe zephin.nsi
!ifndef VERSION | BUNDLE | LICENSE | OUTFILE
  !error "Define VERSION, BUNDLE, LICENSE and OUTFILE"
!endif

!define PRODUCT "ZEPHIN"
!define PUBLISHER "Quorrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_FOLDER "$COMMONFILES64\VST3"

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The uninstaller's own folder: the bundle goes where hosts look, which is not a choice.
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

!include FileFunc.nsh

LicenseData "${LICENSE}"
LicenseText "ZEPHIN is free software under the GNU General Public License, version 3 or later." "I Agree"
Page license
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "${PRODUCT} VST3"
    SetRegView 64
    ; A bundle left by an earlier version must not keep files this one no longer has.
    RMDir /r "${VST3_FOLDER}\${PRODUCT}.vst3"
    SetOutPath "${VST3_FOLDER}"
    File /r "${BUNDLE}"

    SetOutPath "$INSTDIR"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ${GetSize} "${VST3_FOLDER}\${PRODUCT}.vst3" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${VST3_FOLDER}\${PRODUCT}.vst3"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetRegView 64
    RMDir /r "${VST3_FOLDER}\${PRODUCT}.vst3"
    ; Both folders go only when nothing else is left in them.
    RMDir "${VST3_FOLDER}"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${PUBLISHER}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
