[playlist]
File1=http://oe1.example/live
Title1=Ö1 Klassik
Length1=-1
File2=http://zurich.example/stream
Title2=Radio Zürich
Length2=-1
File3=http://cafe-noir.example/aac
Title3=Café "Noir"; Paris
Length3=-1
Version=2
