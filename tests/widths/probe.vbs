' What a client sees of one build: two answers and one failure, then an end
' marker. Exit code 2 when the class cannot be created at all.
Option Explicit
Dim svc, ws, xml
On Error Resume Next
Set svc = CreateObject("TQCExplorerSvcs.TQCExplorerServices")
If Err.Number <> 0 Then
    WScript.Echo "NOT CREATED " & Err.Number
    WScript.Quit 2
End If
On Error GoTo 0
Set ws = CreateObject("TQStandIns.Workspace")
WScript.Echo svc.GetUnitSets(ws)
WScript.Echo svc.GetSubFolders(ws, 0, 1)
On Error Resume Next
xml = svc.GetSubFolders(ws, 999, 1)
WScript.Echo Err.Number & " " & Err.Source
WScript.Echo Err.Description
On Error GoTo 0
WScript.Echo "PROBE END"
