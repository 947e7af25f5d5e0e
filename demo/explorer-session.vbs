' A short explorer client session: creates the service object by its ProgID,
' calls a member that needs no workspace, and shows how a failure reaches a
' client (a member called with an object that is not a workspace).
Option Explicit
Dim svc, sets, line
Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
WScript.Echo "Created TQCExplorerSvcs.TQCExplorerServices"

svc.SetObjectProperties Nothing, 1, "<Properties/>"
WScript.Echo "SetObjectProperties: Err.Number = " & Err.Number

On Error Resume Next
sets = svc.GetUnitSets(svc)
WScript.Echo "GetUnitSets with an object that is not a workspace:"
WScript.Echo "  Err.Number      = " & Err.Number & " (0x" & Hex(Err.Number) & ")"
WScript.Echo "  Err.Source      = " & Err.Source
WScript.Echo "  Err.Description ="
For Each line In Split(Err.Description, vbCrLf)
    WScript.Echo "    " & line
Next
If Err.Number <> &H80004002 Then
    WScript.Echo "unexpected result"
    WScript.Quit 1
End If
WScript.Echo "Session complete"
