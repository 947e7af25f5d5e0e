' Creates the stand-in workspace by its ProgID and prints the project file it
' answers from, which lies beside the TQStandIns.dll that served it. Exit
' code 2 when the workspace cannot be created.
Option Explicit
Dim ws
On Error Resume Next
Set ws = CreateObject("TQStandIns.Workspace")
If Err.Number <> 0 Then
    WScript.Echo "NOT CREATED 0x" & Hex(Err.Number)
    WScript.Quit 2
End If
On Error GoTo 0
WScript.Echo "PROJECT " & ws.ProjectFile
WScript.Echo "PROBE END"
