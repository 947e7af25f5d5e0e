#!/bin/sh
# The main job: an explorer client session through Wine's script host.
cd "$TQ_ROOT" && wine cscript //nologo "demo/explorer-session.vbs"
